import type { Ref } from 'vue';
import type { Order } from '@/api/order';
import type { PrintOutcome, SilentReceipt } from '@/api/desktop';
import type { PrintConfig } from './printConfig';
import type { ReceiptBitmap } from './receiptBitmap';
import { receiptContent, type ReceiptContent } from './receiptContent';
import { receiptHtml } from './receiptHtml';

/**
 * Printing receipts: an order at hand (`printOrder`), an order just written by a trade
 * (`printByOrderId`), and the check before a payment (`confirmPrinterBeforeTrade`). Inside
 * the desktop shell the receipt is drawn as a bitmap and printed silently on this machine's
 * printer; in a browser it goes to the print dialog as an HTML page.
 */

export const NO_LOCAL_PRINTER = '未设置本机打印机，请在「设置 → 打印设置」中选择小票机';
export const PRINTED = '已打印';
export const PRINT_FAILED = '打印失败';
export const DIALOG_OPENED = '已调起打印，请在弹窗中选择打印机';
export const NO_ORDER_ID = '未获取到订单号，打印已跳过（请确认后端已更新并部署）';
export const NO_ORDER_DETAIL = '订单详情获取失败，打印已跳过';

export interface ReceiptPrintingDeps {
  isDesktop: boolean;
  /** The "打印小票" flag of the trade screens. */
  wantPrint: Ref<boolean>;
  /** This machine's printer for silent printing. */
  localPrinter: Ref<string>;
  config: () => PrintConfig;
  fetchOrder: (id: number) => Promise<Order | null | undefined>;
  render: (content: ReceiptContent) => ReceiptBitmap;
  printSilent: (receipt: SilentReceipt) => Promise<PrintOutcome>;
  printHtml: (html: string) => void;
  now: () => Date;
  notify: Record<'success' | 'info' | 'warning' | 'error', (text: string) => void>;
  /** "未选择小票机": resolves true for "去设置", false for "继续收款但不打印". */
  askToChoosePrinter: () => Promise<boolean>;
  openPrinterSettings: () => void;
}

const failureText = (error: unknown) =>
  (typeof error === 'string' ? error : (error as { message?: string } | null)?.message) ||
  PRINT_FAILED;

export function createReceiptPrinting(deps: ReceiptPrintingDeps) {
  /** Set by "继续收款但不打印": the next print by order id is skipped. */
  let skipOnce = false;

  async function printOrder(order: Order): Promise<void> {
    const content = receiptContent(order, deps.config(), deps.now());
    if (!deps.isDesktop) {
      deps.printHtml(receiptHtml(content));
      deps.notify.info(DIALOG_OPENED);
      return;
    }
    const printerName = deps.localPrinter.value.trim();
    if (!printerName) {
      deps.notify.warning(NO_LOCAL_PRINTER);
      return;
    }
    const bitmap = deps.render(content);
    const outcome = await deps.printSilent({ ...bitmap, printerName });
    if (outcome?.ok) deps.notify.success(PRINTED);
    else deps.notify.error(`打印失败：${outcome?.message ?? ''}`);
  }

  async function printByOrderId(orderId: number): Promise<void> {
    if (skipOnce) {
      skipOnce = false;
      return;
    }
    if (!(orderId > 0)) {
      deps.notify.warning(NO_ORDER_ID);
      console.warn('[print-after-trade] 后端未返回 order_id，打印跳过');
      return;
    }
    try {
      const order = await deps.fetchOrder(orderId);
      if (!order) deps.notify.warning(NO_ORDER_DETAIL);
      else await printOrder(order);
    } catch (error) {
      deps.notify.error(failureText(error));
    }
  }

  async function confirmPrinterBeforeTrade(): Promise<boolean> {
    skipOnce = false;
    if (!deps.isDesktop || !deps.wantPrint.value || deps.localPrinter.value.trim()) return true;
    if (await deps.askToChoosePrinter()) {
      deps.openPrinterSettings();
      return false;
    }
    skipOnce = true;
    return true;
  }

  return {
    wantPrint: deps.wantPrint,
    printOrder,
    printByOrderId,
    confirmPrinterBeforeTrade,
    /** Whether the next print by order id will be skipped. */
    skipsNext: () => skipOnce,
  };
}

export type ReceiptPrinting = ReturnType<typeof createReceiptPrinting>;
