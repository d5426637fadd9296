import { getList } from './client';
import type { RouteMeta } from 'vue-router';

/** One entry of the menu the back end sends; `name` equals a route name. */
export interface MenuItem {
  name: string;
  title: string;
  path?: string;
  meta?: Partial<RouteMeta>;
  children?: MenuItem[];
}

export const getMenuList = () => getList<MenuItem>('/api/store/menu/list');
