import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { Message } from '@arco-design/web-vue';
import type { Grade, GradeDetail } from '@/api/member';
import type { Product } from '@/api/product';
import {
  discountProblem,
  emptyGradeForm,
  gradeFormFromRecord,
  gradeFormRequest,
  linkedItemIds,
} from '@/member/gradeForm';
import { stubMatchMedia } from './matchMedia';

vi.mock('@/api/member', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/member')>()),
  getGradeDetail: vi.fn(),
  saveGrade: vi.fn(),
}));

const api = await import('@/api/member');

beforeAll(stubMatchMedia);
const { default: GradeForm } = await import('@/member/GradeForm.vue');

const limited: Grade = {
  id: 6,
  name: '金卡',
  has_discount: 1,
  discount: '8.50',
  fast_consume_discount: 1,
  balance_only: 0,
  item_limit: 1,
  remark: '主推',
  members_count: 12,
};

const detail: GradeDetail = {
  ...limited,
  link_service_ids: [
    { product_id: 21, name: '洗车' },
    { product_id: 22, name: '打蜡' },
  ],
  link_product_ids: [{ product_id: 5, name: '洗发水' }],
};

const items: Product[] = [
  { id: 5, type: 1, name: '洗发水' },
  { id: 21, type: 2, name: '洗车' },
  { id: 22, type: 2, name: '打蜡' },
  { id: 30, type: 2, name: '抛光' },
];

describe('grade form rules', () => {
  it('copies a grade, missing switches as 0 and no linked items', () => {
    expect(gradeFormFromRecord({ id: 2, name: '银卡', has_discount: 0 })).toEqual({
      id: 2,
      name: '银卡',
      has_discount: 0,
      discount: '',
      fast_consume_discount: 0,
      balance_only: 0,
      item_limit: 0,
      product_ids: [],
      remark: '',
    });
    expect(gradeFormFromRecord(limited)).toMatchObject({
      has_discount: 1,
      discount: '8.5',
      fast_consume_discount: 1,
      item_limit: 1,
      product_ids: [],
    });
  });

  it('lists the linked services first, then the products, each once', () => {
    expect(linkedItemIds(detail)).toEqual([21, 22, 5]);
    expect(
      linkedItemIds({
        link_service_ids: [{ product_id: 3 }],
        link_product_ids: [{ product_id: 3 }, { product_id: 4 }],
      }),
    ).toEqual([3, 4]);
    expect(linkedItemIds({})).toEqual([]);
    expect(linkedItemIds(null)).toEqual([]);
  });

  it.each([
    ['', '请输入等级折扣'],
    ['  ', '请输入等级折扣'],
    ['0', '请输入0.1~9.9'],
    ['0.05', '请输入0.1~9.9'],
    ['0.1', undefined],
    ['8.5', undefined],
    [' 8.55 ', undefined],
    ['9.9', undefined],
    ['9.91', '请输入0.1~9.9'],
    ['10', '请输入0.1~9.9'],
    ['8.555', '请输入0.1~9.9'],
    ['八折', '请输入0.1~9.9'],
    ['-1', '请输入0.1~9.9'],
    ['1e0', '请输入0.1~9.9'],
  ])('discount %j: %s', (text, problem) => {
    expect(discountProblem(text)).toBe(problem);
  });

  it('sends the nine keys; no value without a discount, no items for every item', () => {
    const form = gradeFormFromRecord(limited);
    form.product_ids = [21, 5];
    expect(gradeFormRequest(form)).toEqual({
      id: 6,
      name: '金卡',
      has_discount: 1,
      discount: '8.5',
      fast_consume_discount: 1,
      balance_only: 0,
      item_limit: 1,
      product_ids: [21, 5],
      remark: '主推',
    });
    form.has_discount = 0;
    form.item_limit = 0;
    expect(gradeFormRequest(form)).toMatchObject({ discount: '', product_ids: [] });
    expect(gradeFormRequest(emptyGradeForm())).not.toHaveProperty('id');
  });
});

describe('the grade form dialog', () => {
  interface Editor {
    open(record?: Partial<Grade>): Promise<void>;
  }
  let wrapper: VueWrapper | undefined;

  beforeEach(() => {
    setActivePinia(createPinia());
    vi.mocked(api.getGradeDetail).mockReset().mockResolvedValue(detail);
    vi.mocked(api.saveGrade).mockReset().mockResolvedValue({ id: 6 });
    vi.spyOn(Message, 'success').mockReturnValue({ close: vi.fn() });
  });

  afterEach(() => {
    wrapper?.unmount();
    wrapper = undefined;
    document.body.innerHTML = '';
  });

  function mountForm() {
    wrapper = mount(GradeForm, { props: { items }, attachTo: document.body });
    return { form: wrapper, editor: wrapper.vm as unknown as Editor };
  }

  const dialog = () => document.body.querySelector('[data-testid="grade-form"]')!;
  const title = () => document.body.querySelector('.arco-modal-title')?.textContent?.trim();
  const input = (testid: string) =>
    document.body.querySelector<HTMLInputElement>(
      `[data-testid="${testid}"] input, input[data-testid="${testid}"]`,
    )!;
  const click = async (testid: string) => {
    document.body.querySelector<HTMLElement>(`[data-testid="${testid}"]`)!.click();
    await flushPromises();
  };
  const typeInto = async (testid: string, text: string) => {
    const el = input(testid);
    el.value = text;
    el.dispatchEvent(new Event('input'));
    await flushPromises();
  };
  const chooseRadio = async (label: string) => {
    const radio = Array.from(dialog().querySelectorAll<HTMLLabelElement>('.arco-radio')).find(
      (el) => el.textContent?.replace(/\s+/g, ' ').trim() === label,
    )!;
    radio.querySelector('input')!.click();
    await flushPromises();
  };
  const selectedItems = () =>
    Array.from(
      document.body.querySelectorAll('[data-testid="grade-form-items"] .arco-tag'),
      (tag) => tag.textContent?.trim(),
    );

  it('editing a grade limited to items shows its services and products chosen', async () => {
    const { editor } = mountForm();
    await editor.open(limited);
    await flushPromises();
    expect(title()).toBe('编辑会员等级');
    expect(api.getGradeDetail).toHaveBeenCalledWith(6);
    expect(selectedItems()).toEqual(['洗车', '打蜡', '洗发水']);
    expect(input('grade-form-discount').value).toBe('8.5');
  });

  it('does not fetch the detail of a grade open to every item', async () => {
    const { editor } = mountForm();
    await editor.open({ ...limited, item_limit: 0 });
    await flushPromises();
    expect(api.getGradeDetail).not.toHaveBeenCalled();
    expect(document.body.querySelector('[data-testid="grade-form-items"]')).toBeNull();
  });

  it('leaves the items empty when the detail fails', async () => {
    vi.mocked(api.getGradeDetail).mockRejectedValue(new Error('网络错误'));
    const { editor } = mountForm();
    await editor.open(limited);
    await flushPromises();
    expect(selectedItems()).toEqual([]);
  });

  it('blocks the save without a name, or with a discount outside 0.1 to 9.9', async () => {
    const { editor } = mountForm();
    await editor.open();
    await flushPromises();
    expect(title()).toBe('新增会员等级');
    await click('grade-form-save');
    expect(document.body.textContent).toContain('请输入等级名称');
    await typeInto('grade-form-name', '银卡');
    await chooseRadio('享 折');
    await typeInto('grade-form-discount', '12');
    await click('grade-form-save');
    expect(document.body.textContent).toContain('请输入0.1~9.9');
    await chooseRadio('部分项目');
    await typeInto('grade-form-discount', '9');
    await click('grade-form-save');
    expect(document.body.textContent).toContain('请选择享受折扣的项目');
    expect(api.saveGrade).not.toHaveBeenCalled();
  });

  it('saves "无折扣" without a discount value, then closes and resets', async () => {
    const { form, editor } = mountForm();
    await editor.open();
    await flushPromises();
    await typeInto('grade-form-name', '普通');
    await click('grade-form-save');
    expect(api.saveGrade).toHaveBeenCalledWith({
      name: '普通',
      has_discount: 0,
      discount: '',
      fast_consume_discount: 0,
      balance_only: 0,
      item_limit: 0,
      product_ids: [],
      remark: '',
    });
    expect(Message.success).toHaveBeenCalledWith('操作成功');
    expect(form.emitted('saved')).toHaveLength(1);
    expect(input('grade-form-name').value).toBe('');
  });

  it('saves an edited grade with its linked items and switches', async () => {
    const { editor } = mountForm();
    await editor.open(limited);
    await flushPromises();
    await click('grade-form-balance-only');
    await click('grade-form-save');
    expect(vi.mocked(api.saveGrade).mock.calls[0][0]).toEqual({
      id: 6,
      name: '金卡',
      has_discount: 1,
      discount: '8.5',
      fast_consume_discount: 1,
      balance_only: 1,
      item_limit: 1,
      product_ids: [21, 22, 5],
      remark: '主推',
    });
  });

  it('"取消" resets and closes without saving', async () => {
    const { form, editor } = mountForm();
    await editor.open(limited);
    await flushPromises();
    await click('grade-form-cancel');
    expect(api.saveGrade).not.toHaveBeenCalled();
    expect(form.emitted('saved')).toBeUndefined();
    expect(input('grade-form-name').value).toBe('');
  });

  it('a late detail of a closed grade does not reach the next one', async () => {
    let answer: (value: unknown) => void = () => undefined;
    vi.mocked(api.getGradeDetail)
      .mockReturnValueOnce(
        new Promise((resolve) => {
          answer = resolve as (value: unknown) => void;
        }) as ReturnType<typeof api.getGradeDetail>,
      )
      .mockResolvedValueOnce({ id: 9, name: '新等级', has_discount: 0 });
    const { editor } = mountForm();
    void editor.open(limited);
    await flushPromises();
    await click('grade-form-cancel');
    void editor.open({ id: 9, name: '新等级', has_discount: 0, item_limit: 1 });
    await flushPromises();
    answer(detail);
    await flushPromises();
    expect(api.getGradeDetail).toHaveBeenLastCalledWith(9);
    expect(selectedItems()).toEqual([]);
  });
});
