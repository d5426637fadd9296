import { ref } from 'vue';
import type { DealCoupon, DealResult } from '@/api/deal';

/**
 * The coupon of a sale: the coupons the last pricing offered, the one applied, its name and
 * discount. Every answer refreshes them; the name is kept when the list no longer has it.
 */
export function useCoupons() {
  const coupons = ref<DealCoupon[]>([]);
  const couponId = ref(0);
  const couponName = ref('');
  const couponDiscount = ref<number | string>(0);

  function fromResult(result: DealResult): void {
    coupons.value = Array.isArray(result.coupons) ? result.coupons : [];
    couponId.value = Number(result.coupon_id) || 0;
    couponDiscount.value = result.coupon_discount ?? 0;
    if (!couponId.value) couponName.value = '';
    else {
      const entry = coupons.value.find((coupon) => coupon.id === couponId.value);
      if (entry) couponName.value = entry.name;
    }
  }

  function reset(): void {
    coupons.value = [];
    couponId.value = 0;
    couponName.value = '';
    couponDiscount.value = 0;
  }

  return { coupons, couponId, couponName, couponDiscount, fromResult, reset };
}

export type Coupons = ReturnType<typeof useCoupons>;
