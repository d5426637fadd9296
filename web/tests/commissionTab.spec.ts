import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { Message } from '@arco-design/web-vue';
import type { CommissionRule } from '@/api/commission';
import { stubMatchMedia } from './matchMedia';

vi.mock('@/api/commission', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/commission')>()),
  getConfiguredIds: vi.fn(),
  getConfigurable: vi.fn(),
  getCommissionDetail: vi.fn(),
  saveCommission: vi.fn(),
  getAppointDetail: vi.fn(),
  saveAppoint: vi.fn(),
}));
vi.mock('@/api/staff', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/staff')>()),
  getJobList: vi.fn(),
}));

const api = await import('@/api/commission');
const staffApi = await import('@/api/staff');
const { default: CommissionTab } = await import('@/setting/commission/CommissionTab.vue');
const { blankZero, rulesForJobs, rulesRequest } =
  await import('@/setting/commission/commissionRules');

beforeAll(stubMatchMedia);

const JOBS = [
  { id: 5, name: '美发师' },
  { id: 6, name: '美甲师' },
];
const SAVED: CommissionRule[] = [
  {
    id: 11,
    job_id: 6,
    configurable_type: 1,
    configurable_id: 1,
    type: 1,
    rate: 0,
    fixed_amount: 3,
    deduct_cost: true,
    share_out: { keep: 1 },
    appoint_type: 1,
    appoint_value: 2.5,
  },
];

let wrapper: VueWrapper | undefined;

beforeEach(() => {
  setActivePinia(createPinia());
  localStorage.clear();
  vi.mocked(api.getConfiguredIds).mockReset().mockResolvedValue([2]);
  vi.mocked(api.getConfigurable)
    .mockReset()
    .mockResolvedValue({
      list: [
        { id: 1, name: '洗发水', price: 100 },
        { id: 2, name: '护发素', price: '35.5' },
      ],
      total: 12,
    });
  vi.mocked(api.getCommissionDetail).mockReset().mockResolvedValue(SAVED);
  vi.mocked(api.saveCommission).mockReset().mockResolvedValue(undefined);
  vi.mocked(api.getAppointDetail).mockReset().mockResolvedValue(true);
  vi.mocked(api.saveAppoint).mockReset().mockResolvedValue(undefined);
  vi.mocked(staffApi.getJobList).mockReset().mockResolvedValue(JOBS);
  vi.spyOn(Message, 'success').mockReturnValue({ close: vi.fn() });
  vi.spyOn(Message, 'error').mockReturnValue({ close: vi.fn() });
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
  document.body.innerHTML = '';
});

async function mountTab() {
  wrapper = mount(CommissionTab, { attachTo: document.body });
  await flushPromises();
  return wrapper;
}

const tableRows = () =>
  wrapper!
    .get('[data-testid="commission-objects"]')
    .findAll('tbody .arco-table-tr')
    .map((tr) => tr.findAll('.arco-table-td').map((td) => td.text().trim()));

async function chooseKind(title: string) {
  await wrapper!
    .findAll('.arco-tabs-tab')
    .find((el) => el.text().trim() === title)!
    .trigger('click');
  await flushPromises();
}

async function configure(row: number) {
  await wrapper!
    .findAll('.arco-link')
    .filter((el) => el.text().trim() === '配置')
    [row].trigger('click');
  await flushPromises();
}

const dialog = () => document.body.querySelector('[data-testid="commission-config"]')!;
const dialogHeads = () =>
  Array.from(dialog().querySelectorAll('thead th')).map((th) => th.textContent?.trim());

describe('the commission settings tab', () => {
  it('loads the configured ids, then page 1 of products, and marks them', async () => {
    await mountTab();
    expect(api.getConfiguredIds).toHaveBeenCalledWith(1);
    expect(api.getConfigurable).toHaveBeenCalledWith({
      type: 1,
      page: 1,
      pageSize: 10,
      total: 0,
      words: '',
    });
    expect(tableRows().map((cells) => cells.slice(0, 3))).toEqual([
      ['洗发水', '¥100.00', '未配置'],
      ['护发素', '¥35.50', '已配置'],
    ]);
    expect(wrapper!.findAll('.arco-tabs-tab').map((el) => el.text().trim())).toEqual([
      '实物商品',
      '服务项目',
      '快速消费',
      '会员办卡',
    ]);
  });

  it('loads only the objects when the page changes', async () => {
    await mountTab();
    await wrapper!
      .get('.arco-pagination-item[aria-label], .arco-pagination-item:nth-child(3)')
      .trigger('click');
    await flushPromises();
    expect(api.getConfiguredIds).toHaveBeenCalledTimes(1);
    expect(vi.mocked(api.getConfigurable).mock.calls.at(-1)?.[0]).toMatchObject({ page: 2 });
  });

  it('shows quick payments as one row whose dialog offers only percentages', async () => {
    await mountTab();
    await chooseKind('快速消费');
    expect(api.getConfiguredIds).toHaveBeenLastCalledWith(3);
    expect(api.getConfigurable).toHaveBeenCalledTimes(1);
    expect(tableRows().map((cells) => cells.slice(0, 3))).toEqual([['快速消费', '-', '未配置']]);
    vi.mocked(api.getCommissionDetail).mockResolvedValue([{ ...SAVED[0], configurable_type: 3 }]);
    await configure(0);
    expect(api.getCommissionDetail).toHaveBeenCalledWith(3, 1);
    const selects = Array.from(dialog().querySelectorAll<HTMLElement>('.arco-select-view'));
    expect(selects.map((el) => el.textContent?.trim())).toEqual([
      '按比例计算',
      '按比例计算',
      '按比例计算',
      '按比例计算',
    ]);
    (selects[0] as HTMLElement).click();
    await flushPromises();
    const options = Array.from(document.body.querySelectorAll('.arco-select-option')).map((el) =>
      el.textContent?.trim(),
    );
    expect(options.length).toBeGreaterThan(0);
    expect(new Set(options)).toEqual(new Set(['按比例计算']));
  });

  it('switches the requested-staff reward, and the dialog hides its columns and note', async () => {
    await mountTab();
    await configure(0);
    expect(dialogHeads()).toEqual([
      '岗位',
      '扣除成本',
      '分成方式',
      '金额/比例',
      '指定奖励',
      '金额/比例',
    ]);
    expect(dialog().querySelector('[data-testid="appoint-note"]')?.textContent).toContain(
      '指定奖励：开单时勾选“指定”的员工',
    );
    expect(dialog().textContent).toContain('元/次');

    await wrapper!.get('[data-testid="appoint-switch"]').trigger('click');
    await flushPromises();
    expect(api.saveAppoint).toHaveBeenCalledWith(false);
    expect(Message.success).toHaveBeenCalledWith('已关闭指定奖励');
    expect(dialogHeads()).toEqual(['岗位', '扣除成本', '分成方式', '金额/比例']);
    expect(dialog().querySelector('[data-testid="appoint-note"]')).toBeNull();

    await wrapper!.get('[data-testid="appoint-switch"]').trigger('click');
    await flushPromises();
    expect(Message.success).toHaveBeenCalledWith('已启用指定奖励');
  });

  it('marks an object configured once saved, without reloading the tab', async () => {
    await mountTab();
    await configure(0);
    expect(document.body.querySelector('.arco-modal-title')?.textContent).toContain(
      '配置洗发水岗位提成',
    );
    dialog().querySelector<HTMLButtonElement>('.arco-modal-footer .arco-btn-primary')!.click();
    await flushPromises();
    expect(api.saveCommission).toHaveBeenCalledWith(1, 1, [
      expect.objectContaining({ id: 0, job_id: 5, type: 2, rate: 0, deduct_cost: false }),
      expect.objectContaining({ id: 11, job_id: 6, type: 1, fixed_amount: 3, appoint_value: 2.5 }),
    ]);
    expect(Message.success).toHaveBeenCalledWith('保存成功');
    expect(tableRows()[0][2]).toBe('已配置');
    expect(api.getConfiguredIds).toHaveBeenCalledTimes(1);
    expect(api.getConfigurable).toHaveBeenCalledTimes(1);
  });

  it('says so when there is no job, and offers no OK', async () => {
    vi.mocked(staffApi.getJobList).mockResolvedValue([]);
    await mountTab();
    await configure(0);
    expect(dialog().textContent).toContain('暂无岗位，请先添加岗位');
    const ok = dialog().querySelector<HTMLButtonElement>('.arco-modal-footer .arco-btn-primary')!;
    expect(ok.disabled).toBe(true);
  });

  it('reports a failed load', async () => {
    vi.mocked(api.getConfiguredIds).mockRejectedValue(new Error('offline'));
    await mountTab();
    expect(Message.error).toHaveBeenCalledWith('加载提成配置失败');
  });
});

describe('the rules of one object', () => {
  it('gives every job its saved rule or a new percentage rule, zeros blank', () => {
    const rules = rulesForJobs(JOBS, SAVED, 1, 1);
    expect(rules).toEqual([
      {
        id: 0,
        job_id: 5,
        jobName: '美发师',
        configurable_type: 1,
        configurable_id: 1,
        type: 2,
        rate: undefined,
        fixed_amount: undefined,
        deduct_cost: false,
        share_out: undefined,
        appoint_type: 2,
        appoint_value: undefined,
      },
      {
        id: 11,
        job_id: 6,
        jobName: '美甲师',
        configurable_type: 1,
        configurable_id: 1,
        type: 1,
        rate: undefined,
        fixed_amount: 3,
        deduct_cost: true,
        share_out: { keep: 1 },
        appoint_type: 1,
        appoint_value: 2.5,
      },
    ]);
    expect(rulesRequest(rules)[0]).toMatchObject({ rate: 0, fixed_amount: 0, appoint_value: 0 });
    expect(rulesRequest(rules)[1]).not.toHaveProperty('jobName');
  });

  it('forces quick payments to percentages and clears their amounts', () => {
    const [rule] = rulesForJobs([JOBS[1]], SAVED, 3, 1);
    expect(rule).toMatchObject({ type: 2, appoint_type: 2, fixed_amount: undefined });
  });

  it('shows empty and zero values as empty fields', () => {
    for (const value of [0, '0', '', null, undefined, 'x'])
      expect(blankZero(value)).toBeUndefined();
    expect(blankZero('12.5')).toBe(12.5);
  });
});
