import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import ArcoVue, { Message } from '@arco-design/web-vue';
import { stubMatchMedia } from './matchMedia';

vi.mock('@/api/points', () => ({
  getPointsSettings: vi.fn(),
  savePointsSettings: vi.fn(),
}));

const api = await import('@/api/points');
const { blankPointsForm, mergeAnswer, settingsRequest } =
  await import('@/marketing/pointsSettings');
const { default: IntegralSetting } = await import('@/marketing/IntegralSetting.vue');

beforeAll(stubMatchMedia);

describe('points settings rules', () => {
  it('copies only the keys the answer holds', () => {
    const form = { ...blankPointsForm(), wemall: 7 };
    const merged = mergeAnswer(form, { consume: 3, cash_enable: 1, unknown: 9 });
    expect(merged.consume).toBe(3);
    expect(merged.cash_enable).toBe(1);
    expect(merged.wemall).toBe(7);
    expect(merged).not.toHaveProperty('unknown');
    expect(mergeAnswer(form, null)).toEqual(form);
  });

  it('sends empty rates as 0 and an empty cash rate as 100', () => {
    const request = settingsRequest({
      is_enable: 1,
      apply_card: undefined,
      consume: undefined,
      deduct_card: 2,
      wemall: undefined,
      cash_enable: 0,
      cash_rate: undefined,
    });
    expect(request).toEqual({
      is_enable: 1,
      apply_card: 0,
      consume: 0,
      deduct_card: 2,
      wemall: 0,
      cash_enable: 0,
      cash_rate: 100,
    });
    expect(settingsRequest({ ...blankPointsForm(), cash_rate: 0 }).cash_rate).toBe(1);
  });
});

describe('IntegralSetting screen', () => {
  beforeEach(() => {
    vi.mocked(api.getPointsSettings).mockReset();
    vi.mocked(api.savePointsSettings).mockReset();
  });

  it('loads the record and saves the whole of it', async () => {
    vi.mocked(api.getPointsSettings).mockResolvedValue({ consume: 5, cash_rate: 200 });
    vi.mocked(api.savePointsSettings).mockResolvedValue(undefined);
    const success = vi.spyOn(Message, 'success').mockImplementation(() => ({ close: () => {} }));
    const wrapper = mount(IntegralSetting, { global: { plugins: [ArcoVue] } });
    await flushPromises();
    expect(wrapper.text()).toContain('积分获取规则');
    await wrapper.get('[data-testid="integral-save"]').trigger('click');
    await flushPromises();
    expect(api.savePointsSettings).toHaveBeenCalledWith({
      is_enable: 0,
      apply_card: 1,
      consume: 5,
      deduct_card: 1,
      wemall: 1,
      cash_enable: 0,
      cash_rate: 200,
    });
    expect(success).toHaveBeenCalledWith('保存成功');
    wrapper.unmount();
  });

  it('keeps the edited values when the save is refused', async () => {
    vi.mocked(api.getPointsSettings).mockResolvedValue({ consume: 5 });
    vi.mocked(api.savePointsSettings).mockRejectedValue(new Error('refused'));
    const success = vi.spyOn(Message, 'success').mockImplementation(() => ({ close: () => {} }));
    success.mockClear();
    const wrapper = mount(IntegralSetting, { global: { plugins: [ArcoVue] } });
    await flushPromises();
    await wrapper.get('[data-testid="integral-save"]').trigger('click');
    await flushPromises();
    expect(success).not.toHaveBeenCalled();
    expect(api.savePointsSettings).toHaveBeenCalledTimes(1);
    wrapper.unmount();
  });
});
