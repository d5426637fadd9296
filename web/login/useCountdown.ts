import { ref } from 'vue';
import { tryOnScopeDispose } from '@vueuse/core';

/** A seconds countdown that ticks once a second; stopped when its owner goes away. */
export function useCountdown() {
  const remaining = ref(0);
  let timer: ReturnType<typeof setInterval> | undefined;

  const stop = () => {
    if (timer !== undefined) clearInterval(timer);
    timer = undefined;
  };

  const start = (seconds: number) => {
    stop();
    remaining.value = seconds;
    timer = setInterval(() => {
      remaining.value -= 1;
      if (remaining.value <= 0) {
        remaining.value = 0;
        stop();
      }
    }, 1000);
  };

  tryOnScopeDispose(stop);
  return { remaining, start, stop };
}
