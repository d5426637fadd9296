import { reactive, ref } from 'vue';
import { getCommonConfig, type PaymentType } from '@/api/common';

/** The payment method that is taken for real; the others only book what was received. */
export const COLLECTED_PAYMENT_ID = 3;

/**
 * The store's payment methods, loaded once per screen visit, and the trade's chosen one (the
 * first at first). A failure leaves the list empty and says nothing.
 */
export function usePaymentMethods() {
  const methods = ref<PaymentType[]>([]);
  const payment = reactive<PaymentType>({ id: 0, name: '' });

  async function load(): Promise<void> {
    try {
      methods.value = (await getCommonConfig()).payment_types;
    } catch {
      methods.value = [];
    }
    if (!payment.id && methods.value.length) choose(methods.value[0]);
  }

  function choose(method: PaymentType): void {
    payment.id = method.id;
    payment.name = method.name;
  }

  return { methods, payment, load, choose };
}

/** The warning under the methods for one that only books the payment. */
export function bookkeepingWarning(method: PaymentType): string {
  if (!method.id || method.id === COLLECTED_PAYMENT_ID) return '';
  return `当前收款方式只做记账处理。请确认已经通过${method.name}收到款项后再进行收款操作。 `;
}
