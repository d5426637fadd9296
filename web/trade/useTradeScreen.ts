import { computed, onMounted, reactive, ref } from 'vue';
import type { DealPoster, SaleRequest, TradeMember } from '@/api/deal';
import type { Member } from '@/api/member';
import { useMoney } from '@/components/useMoney';
import { clearMember, pickMember, walkIn } from './tradeMember';
import { useCoupons } from './useCoupons';
import { useDeal } from './useDeal';
import { useDebouncedCalc } from './useDebouncedCalc';
import { usePaymentMethods } from './usePaymentMethods';

export interface TradeScreenOptions<Request> {
  /** The screen's deal endpoint. */
  post: DealPoster<Request>;
  /** The screen's request: its own keys added to `base`. */
  request: (base: SaleRequest) => Request;
  /** The screen's own checks before a submission. */
  check?: () => boolean;
  /** Prices the trade again after the customer or the coupon changed (the screen knows when). */
  recalc: () => unknown;
  /** The screen's own part of the reset after an order (lines, amount, discount). */
  reset: () => void;
  /** Said after an order was written. */
  successMessage: string;
  /** The walk-in fields of a new trade (`walkIn()` unless said). */
  walkInFields?: Partial<TradeMember>;
}

/**
 * What the sale screens ("项目消费", "快捷收款") share around `useDeal`: the customer, the points
 * switch, remark and pictures, the payment methods (loaded when the screen mounts) and the
 * coupons, the request keys made from them, the 300 ms timer, the reset after an order, the
 * member bar's and coupon bar's handlers and the amount due as shown in the footer.
 */
export function useTradeScreen<Request>(options: TradeScreenOptions<Request>) {
  const { currency, money } = useMoney();
  const member = reactive<TradeMember>(walkIn(options.walkInFields));
  const usePoints = ref(false);
  const remark = ref('');
  const images = ref<string[]>([]);
  const payments = usePaymentMethods();
  const coupons = useCoupons();

  function request(submit: boolean): Request {
    return options.request({
      member: { ...member },
      payment: { ...payments.payment },
      submit,
      use_integral: usePoints.value ? 1 : 0,
      coupon_id: coupons.couponId.value,
      images: [...images.value],
      remark: remark.value,
    });
  }

  /** Member cleared, switch off, no coupon, remark or pictures; then the screen's own reset. */
  function reset(): void {
    debounced.cancel();
    clearMember(member);
    usePoints.value = false;
    coupons.reset();
    remark.value = '';
    images.value = [];
    options.reset();
  }

  const deal = useDeal<Request>({
    post: options.post,
    request,
    member,
    check: options.check,
    onResult: coupons.fromResult,
    reset,
    successMessage: options.successMessage,
  });
  const debounced = useDebouncedCalc(() => deal.calculate());
  /** The amount due without the currency symbol (the footer shows the symbol apart). */
  const payAmount = computed(() =>
    money(deal.result.value.pay_amount).slice(currency.value.length),
  );

  // A coupon is the member's own: another customer starts without one.
  function onMemberPicked(picked: Member): void {
    pickMember(member, picked);
    coupons.couponId.value = 0;
    void options.recalc();
  }

  function onMemberChange(name: string, mobile: string): void {
    member.name = name;
    member.mobile = mobile;
    coupons.couponId.value = 0;
    void options.recalc();
  }

  function onMemberClear(): void {
    clearMember(member);
    coupons.couponId.value = 0;
    void options.recalc();
  }

  function onCoupon(id: number): void {
    coupons.couponId.value = id;
    void options.recalc();
  }

  onMounted(() => {
    void payments.load();
  });

  return {
    currency,
    money,
    member,
    usePoints,
    remark,
    images,
    payments,
    coupons,
    deal,
    result: deal.result,
    debounced,
    payAmount,
    reset,
    onMemberPicked,
    onMemberChange,
    onMemberClear,
    onCoupon,
  };
}
