import { defineStore } from 'pinia';
import type { RouteLocationNormalized, RouteRecordName } from 'vue-router';

export interface TagProps {
  title: string;
  name: RouteRecordName;
  fullPath: string;
  query?: Record<string, unknown>;
  ignoreCache?: boolean;
}

/** Pages visited in this window (kept for a tab bar; the layout does not show one). */
export const useTabBarStore = defineStore('tabBar', {
  state: () => ({ tagList: [] as TagProps[] }),
  getters: {
    getTabList(state): TagProps[] {
      return state.tagList;
    },
  },
  actions: {
    updateTabList(route: RouteLocationNormalized) {
      if (!route.name || route.meta.hideInMenu) return;
      if (this.tagList.some((tag) => tag.fullPath === route.fullPath)) return;
      this.tagList.push({
        title: String(route.meta.title ?? route.name),
        name: route.name,
        fullPath: route.fullPath,
        query: route.query,
        ignoreCache: route.meta.ignoreCache,
      });
    },
    deleteTag(index: number) {
      this.tagList.splice(index, 1);
    },
    resetTabList() {
      this.tagList = [];
    },
  },
});
