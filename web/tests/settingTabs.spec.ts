import { describe, expect, it } from 'vitest';
import { SETTING_TABS, activeTabKey, visibleTabs } from '@/setting/tabs';

const keysOf = (permissions: string[], brandAdmin: boolean) =>
  visibleTabs(
    SETTING_TABS,
    (key) => permissions.includes('*') || permissions.includes(key),
    brandAdmin,
  ).map((tab) => tab.key);

describe('store settings tabs', () => {
  it('lists the tabs in display order with their titles', () => {
    expect(SETTING_TABS.map((tab) => [tab.key, tab.title])).toEqual([
      ['store', '店铺信息'],
      ['branch', '分店管理'],
      ['printer', '打印设置'],
      ['sms', '短信管理'],
      ['appointment', '预约设置'],
      ['commission', '业绩提成'],
      ['data', '数据导入导出'],
      ['balance', '店铺余额'],
    ]);
  });

  it.each([
    { permissions: ['*'], brandAdmin: true, keys: SETTING_TABS.map((tab) => tab.key) },
    {
      permissions: ['*'],
      brandAdmin: false,
      keys: ['store', 'printer', 'sms', 'appointment', 'commission', 'data', 'balance'],
    },
    { permissions: ['brand:branch'], brandAdmin: false, keys: [] },
    { permissions: ['brand:branch', 'mine:money'], brandAdmin: true, keys: ['branch', 'balance'] },
    { permissions: ['setting:index'], brandAdmin: false, keys: ['store', 'data'] },
  ])('permissions $permissions, brand admin $brandAdmin', ({ permissions, brandAdmin, keys }) => {
    expect(keysOf(permissions, brandAdmin)).toEqual(keys);
  });

  it.each([
    { query: 'printer', permissions: ['*'], brandAdmin: false, active: 'printer' },
    { query: 'branch', permissions: ['*'], brandAdmin: false, active: 'store' },
    { query: 'branch', permissions: ['setting:index'], brandAdmin: true, active: 'store' },
    { query: undefined, permissions: ['mine:money'], brandAdmin: false, active: 'balance' },
    { query: ['sms', 'x'], permissions: ['*'], brandAdmin: false, active: 'sms' },
    { query: 'store', permissions: [], brandAdmin: false, active: 'data' },
  ])('tab $query -> $active', ({ query, permissions, brandAdmin, active }) => {
    const visible = visibleTabs(
      SETTING_TABS,
      (key) => permissions.includes('*') || permissions.includes(key),
      brandAdmin,
    );
    expect(activeTabKey(query, visible)).toBe(active);
  });
});
