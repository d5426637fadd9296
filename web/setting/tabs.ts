import { defineAsyncComponent, type Component } from 'vue';
import NotAvailable from '@/components/NotAvailable.vue';

export interface SettingTab {
  key: string;
  title: string;
  permission: string;
  brandOnly: boolean;
  /** Loaded when the tab is first shown. */
  component: Component;
}

const later = NotAvailable;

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
    component: later,
  },
  {
    key: 'printer',
    title: '打印设置',
    permission: 'setting:printer',
    brandOnly: false,
    component: later,
  },
  { key: 'sms', title: '短信管理', permission: 'setting:sms', brandOnly: false, component: later },
  {
    key: 'appointment',
    title: '预约设置',
    permission: 'appointment:config',
    brandOnly: false,
    component: later,
  },
  {
    key: 'commission',
    title: '业绩提成',
    permission: 'setting:commission',
    brandOnly: false,
    component: later,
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
    component: later,
  },
];

export const FALLBACK_TAB = 'data';

export function visibleTabs(
  tabs: readonly SettingTab[],
  hasPerm: (key: string) => boolean,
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
