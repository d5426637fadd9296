import type { Order } from '@/api/order';

/**
 * Local receipt printing of an order from the detail drawer. The receipt renderer (layout by
 * the print settings, bitmap, silent printing in the shell, the browser's print dialog) is
 * its own area; until it provides `printOrder` a local print fails with this message.
 */
export const LOCAL_PRINT_MISSING = '本地小票打印尚未接入，可在「设置 → 打印设置」切换为云打印';

export async function printOrderLocally(order: Order): Promise<void> {
  void order;
  throw new Error(LOCAL_PRINT_MISSING);
}
