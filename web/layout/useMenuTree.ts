import { computed } from 'vue';
import { useAppStore } from '@/store/app';
import { useUserStore } from '@/store/user';
import { buildMenuTree } from '@/router/menuTree';
import { canAccess } from '@/router/permission';

/** The side menu's tree; recomputed whenever the server menu or the user changes. */
export function useMenuTree() {
  const appStore = useAppStore();
  const userStore = useUserStore();
  const menuTree = computed(() =>
    buildMenuTree(appStore.appAsyncMenus, (item) => canAccess(item, userStore)),
  );
  return { menuTree };
}
