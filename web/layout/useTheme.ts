import { createSharedComposable, useDark, useToggle } from '@vueuse/core';
import { StorageKey } from '@/bootstrap/storage';
import { useAppStore } from '@/store/app';

/**
 * The theme: remembered as "auto" (follow the system), "dark" or "light" under the UI kit's
 * theme key. Toggling to the theme the system prefers stores "auto". Every change of the
 * effective theme, the first one included, goes through the app store's `toggleTheme`.
 */
export const useTheme = createSharedComposable(() => {
  const appStore = useAppStore();
  const isDark = useDark({
    selector: 'body',
    attribute: 'arco-theme',
    valueDark: 'dark',
    valueLight: 'light',
    storageKey: StorageKey.theme,
    onChanged(dark: boolean) {
      appStore.toggleTheme(dark);
    },
  });
  const toggleTheme = useToggle(isDark);
  return { isDark, toggleTheme };
});
