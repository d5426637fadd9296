import { Message, Modal } from '@arco-design/web-vue';
import { printReceiptSilent } from '@/api/desktop';
import { getOrderDetail } from '@/api/order';
import { isDesktop } from '@/bootstrap/env';
import { StorageKey, useStoredValue } from '@/bootstrap/storage';
import { currentPrintConfig, useLocalPrinterName } from './printConfig';
import { renderReceipt } from './receiptBitmap';
import { printReceiptHtml } from './receiptHtml';
import { createReceiptPrinting, type ReceiptPrinting } from './receiptPrinting';

/** The tooltip of "打印小票" inside the desktop shell and in a browser. */
export const PRINT_TIP_DESKTOP =
  '收款后使用所选本机打印机静默打印小票，无需弹窗。请先在「设置 → 打印设置」中选择本机打印机。';
export const PRINT_TIP_BROWSER =
  '收款后自动打印小票。首次使用请在打印对话框选择 58mm 纸张尺寸并关闭页眉页脚，之后浏览器会记住设置。';

function askToChoosePrinter(): Promise<boolean> {
  return new Promise((resolve) => {
    Modal.confirm({
      title: '未选择小票机',
      content: '已勾选「打印小票」，但尚未设置本机打印机。请先去设置，还是继续收款但不打印？',
      okText: '去设置',
      cancelText: '继续收款但不打印',
      closable: false,
      maskClosable: false,
      escToClose: false,
      onOk: () => resolve(true),
      onCancel: () => resolve(false),
    });
  });
}

let shared: ReceiptPrinting | undefined;

/** Receipt printing of this page: one instance, so the skip-once mark is shared by all screens. */
export function usePrintAfterTrade(): ReceiptPrinting {
  shared ??= createReceiptPrinting({
    isDesktop,
    wantPrint: useStoredValue<boolean>(StorageKey.tradePrintReceipt, false),
    localPrinter: useLocalPrinterName(),
    config: currentPrintConfig,
    fetchOrder: getOrderDetail,
    render: (content) => renderReceipt(content),
    printSilent: printReceiptSilent,
    printHtml: (html) => void printReceiptHtml(html),
    now: () => new Date(),
    notify: {
      success: (text) => Message.success(text),
      info: (text) => Message.info(text),
      warning: (text) => Message.warning(text),
      error: (text) => Message.error(text),
    },
    askToChoosePrinter,
    openPrinterSettings: () => {
      void import('@/router').then(({ default: router }) =>
        router.push({ path: '/setting', query: { tab: 'printer' } }),
      );
    },
  });
  return shared;
}
