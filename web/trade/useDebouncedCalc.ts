import { getCurrentInstance, onBeforeUnmount, ref } from 'vue';

export const RECALC_DELAY_MS = 300;

/**
 * One debounce timer for the typed figures of a screen (line prices, the order discount, the
 * quick amount): each change (re)starts it; when it fires, `before` applies what was typed and
 * the trade is priced again. `pending` is set from the first change until that pricing ends.
 */
export function useDebouncedCalc(run: () => Promise<unknown>, delay = RECALC_DELAY_MS) {
  const pending = ref(false);
  let timer: ReturnType<typeof setTimeout> | undefined;
  let apply: (() => void) | undefined;

  function schedule(before?: () => void): void {
    pending.value = true;
    if (before) apply = before;
    if (timer !== undefined) clearTimeout(timer);
    timer = setTimeout(fire, delay);
  }

  async function fire(): Promise<void> {
    timer = undefined;
    const step = apply;
    apply = undefined;
    step?.();
    try {
      await run();
    } finally {
      if (timer === undefined) pending.value = false;
    }
  }

  /** Drops a change not yet applied (a reset of the screen). */
  function cancel(): void {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    apply = undefined;
    pending.value = false;
  }

  if (getCurrentInstance()) onBeforeUnmount(cancel);
  return { pending, schedule, cancel };
}
