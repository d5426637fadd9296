import { defineComponent, h, onBeforeUnmount, ref, resolveComponent, watch, type VNode } from 'vue';
import { Menu, MenuItem as ArcoMenuItem, SubMenu } from '@arco-design/web-vue';
import '@arco-design/web-vue/es/menu/style/css.js';
import { useRoute, useRouter, type RouteLocationNormalized } from 'vue-router';
import type { MenuItem } from '@/api/menu';
import { listenerRouteChange } from '@/router/routeListener';
import { findMenuChain, isExternalLink } from '@/router/menuTree';
import { DASHBOARD_MENU_NAME, DEFAULT_ROUTE_NAME } from '@/router/constants';
import { useAppStore } from '@/store/app';
import { useMenuTree } from './useMenuTree';

/** The vertical menu built from the server menu; also shown inside the drawer. */
export default defineComponent({
  name: 'SideMenu',
  emits: ['navigate'],
  setup(_, { emit }) {
    const appStore = useAppStore();
    const router = useRouter();
    const route = useRoute();
    const { menuTree } = useMenuTree();
    const openKeys = ref<string[]>([]);
    const selectedKey = ref<string[]>([]);

    const goto = (item: MenuItem) => {
      if (isExternalLink(item.path)) {
        window.open(item.path, '_blank');
        selectedKey.value = [item.name];
        return;
      }
      const { hideInMenu, activeMenu } = item.meta ?? {};
      if (route.name === item.name && !hideInMenu && !activeMenu) {
        selectedKey.value = [item.name];
        return;
      }
      const name = item.name === DASHBOARD_MENU_NAME ? DEFAULT_ROUTE_NAME : item.name;
      router.push({ name });
      emit('navigate');
    };

    const follow = (target: RouteLocationNormalized) => {
      const { requiresAuth, hideInMenu, activeMenu } = target.meta;
      if (!requiresAuth || (hideInMenu && !activeMenu)) return;
      const chain = findMenuChain(menuTree.value, activeMenu ?? String(target.name ?? ''));
      openKeys.value = [...new Set([...openKeys.value, ...chain])];
      const selected = activeMenu ?? chain[chain.length - 1];
      if (selected) selectedKey.value = [selected];
    };
    const stop = listenerRouteChange(follow, true);
    onBeforeUnmount(stop);
    // A menu that arrives after the page opened marks the page's item once it is there.
    watch(menuTree, () => follow(route));

    const icon = (item: MenuItem): (() => VNode) | undefined => {
      const name = item.meta?.icon;
      if (!name) return undefined;
      if (name.startsWith('iconfont')) {
        return () => h(resolveComponent('IconFont'), { type: name, size: 18 });
      }
      return () => h(resolveComponent(name) as never);
    };

    const renderItems = (items: MenuItem[]): VNode[] =>
      items.map((item) => {
        if (item.children?.length) {
          return h(
            SubMenu,
            { key: item.name },
            {
              icon: icon(item),
              title: () => item.title,
              default: () => renderItems(item.children!),
            },
          );
        }
        return h(
          ArcoMenuItem,
          { key: item.name, onClick: () => goto(item) },
          { icon: icon(item), default: () => item.title },
        );
      });

    return () =>
      h(
        Menu,
        {
          mode: 'vertical',
          class: 'side-menu',
          openKeys: openKeys.value,
          selectedKeys: selectedKey.value,
          autoOpen: false,
          autoOpenSelected: true,
          levelIndent: 34,
          collapsed: appStore.device === 'desktop' && appStore.menuCollapse,
          showCollapseButton: appStore.device !== 'mobile',
          'onUpdate:openKeys': (keys: string[]) => {
            openKeys.value = keys;
          },
          onCollapse: (collapsed: boolean) => {
            if (appStore.device === 'desktop') appStore.updateSettings({ menuCollapse: collapsed });
          },
          style: { height: '100%', width: '100%' },
        },
        { default: () => renderItems(menuTree.value) },
      );
  },
});
