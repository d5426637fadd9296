import { ref } from 'vue';
import { toCents } from '@/api/money';

/** A typed amount kept within 0 … `bound` (both in yuan), exact at the cent. */
export function clampAmount(value: number | undefined | null, bound: unknown): number {
  const cents = Math.max(0, toCents(value ?? 0) ?? 0);
  const limit = Math.max(0, toCents(bound) ?? 0);
  return Math.min(cents, limit) / 100;
}

/**
 * The manual order discount ("订单优惠"). Typing keeps the number as pending and (re)starts the
 * screen's 300 ms recalculation, which makes it the trade's `change_give`. Leaving the field
 * (or Enter) clamps it to 0 … the priced `total_price`; a clamped value that differs from
 * what is pending (or nothing pending) is applied the same way, else it only stays pending.
 */
export function useOrderDiscount(schedule: (apply: () => void) => void) {
  /** What the trade sends; null while there is none. */
  const changeGive = ref<number | null>(null);
  /** What the field shows. */
  const field = ref<number | undefined>(undefined);
  let typed: number | undefined;

  function apply(): void {
    if (typed === undefined) return;
    changeGive.value = typed;
    typed = undefined;
  }

  function input(value: number | undefined): void {
    field.value = value;
    typed = value ?? 0;
    schedule(apply);
  }

  function commit(bound: unknown): void {
    const clamped = clampAmount(field.value, bound);
    field.value = clamped;
    if (typed === undefined || clamped !== typed) {
      typed = clamped;
      schedule(apply);
    } else {
      typed = clamped;
    }
  }

  /** A restored or reset trade: the discount as given, nothing pending. */
  function set(value: number | null): void {
    typed = undefined;
    changeGive.value = value;
    field.value = value ?? undefined;
  }

  return { changeGive, field, input, commit, set };
}
