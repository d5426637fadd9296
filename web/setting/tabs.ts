import { defineAsyncComponent, type Component } from 'vue';
import type { PermissionKey } from '@/api/permissions';

export interface SettingTab {
  key: string;
  title: string;
  permission: PermissionKey;
  brandOnly: boolean;
  /** Loaded when the tab is first shown; absent while the tab's screen is not built yet. */
  component?: Component;
}

/** The tabs of the store settings screen, in display order. */
export const SETTING_TABS: SettingTab[] = [
  {
    key: 'store',
    title: '店铺信息',
    permission: 'setting:index',
    brandOnly: false,
    component: defineAsyncComponent(() => import('./store/StoreInfoTab.vue')),
  },
  {
    key: 'branch',
    title: '分店管理',
    permission: 'brand:branch',
    brandOnly: true,
  },
  {
    key: 'printer',
    title: '打印设置',
    permission: 'setting:printer',
    brandOnly: false,
    component: defineAsyncComponent(() => import('@/receipt/PrinterSettingTab.vue')),
  },
  { key: 'sms', title: '短信管理', permission: 'setting:sms', brandOnly: false },
  {
    key: 'appointment',
    title: '预约设置',
    permission: 'appointment:config',
    brandOnly: false,
  },
  {
    key: 'commission',
    title: '业绩提成',
    permission: 'setting:commission',
    brandOnly: false,
    component: defineAsyncComponent(() => import('./commission/CommissionTab.vue')),
  },
  {
    key: 'data',
    title: '数据导入导出',
    permission: 'setting:index',
    brandOnly: false,
    component: defineAsyncComponent(() => import('./data/DataTab.vue')),
  },
  {
    key: 'balance',
    title: '店铺余额',
    permission: 'mine:money',
    brandOnly: false,
  },
];

export const FALLBACK_TAB = 'data';

export function visibleTabs(
  tabs: readonly SettingTab[],
  hasPerm: (key: PermissionKey) => boolean,
  isBrandAdmin: boolean,
): SettingTab[] {
  return tabs.filter((tab) => hasPerm(tab.permission) && (!tab.brandOnly || isBrandAdmin));
}

/** The `tab` query when it names a visible tab, else the first visible tab, else "data". */
export function activeTabKey(query: unknown, visible: readonly SettingTab[]): string {
  const wanted = Array.isArray(query) ? query[0] : query;
  if (typeof wanted === 'string' && visible.some((tab) => tab.key === wanted)) return wanted;
  return visible[0]?.key ?? FALLBACK_TAB;
}
