import { onMounted } from 'vue';
import { useDebounceFn, useEventListener } from '@vueuse/core';
import { useAppStore } from '@/store/app';

export const WIDTH_BREAKPOINT = 992;

/** Below 992 pixels the layout turns "mobile" and the side menu becomes a drawer. */
export function useResponsive(immediate = true): void {
  const appStore = useAppStore();
  const update = () => {
    if (document.hidden) return;
    const mobile = document.body.getBoundingClientRect().width - 1 < WIDTH_BREAKPOINT;
    appStore.toggleDevice(mobile ? 'mobile' : 'desktop');
    appStore.toggleMenu(mobile);
  };
  onMounted(() => {
    if (immediate) update();
  });
  useEventListener(window, 'resize', useDebounceFn(update, 100));
}
