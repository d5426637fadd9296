import { StorageKey, useStoredValue } from '@/bootstrap/storage';

/** The tooltip of "打印小票" inside the desktop shell and in a browser. */
export const PRINT_TIP_DESKTOP =
  '收款后使用所选本机打印机静默打印小票，无需弹窗。请先在「设置 → 打印设置」中选择本机打印机。';
export const PRINT_TIP_BROWSER =
  '收款后自动打印小票。首次使用请在打印对话框选择 58mm 纸张尺寸并关闭页眉页脚，之后浏览器会记住设置。';

/**
 * What the trade screens ask of receipt printing: the "打印小票" flag (kept in local storage),
 * the check before a payment, and printing the order a trade wrote. Receipt printing is not
 * wired yet: every payment may go ahead and nothing is printed, while the flag is kept.
 */
export function usePrintAfterTrade() {
  const wantPrint = useStoredValue<boolean>(StorageKey.tradePrintReceipt, false);
  return {
    wantPrint,
    confirmPrinterBeforeTrade: async (): Promise<boolean> => true,
    printByOrderId: async (orderId: number): Promise<void> => {
      void orderId;
    },
  };
}
