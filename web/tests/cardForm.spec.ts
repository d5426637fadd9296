import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { Message } from '@arco-design/web-vue';
import type { CardProduct } from '@/api/card';
import {
  cardFormFromRecord,
  cardFormRequest,
  chooseType,
  emptyCardForm,
  itemsAfterPicking,
  itemsError,
  normaliseDurationItems,
  validDaysError,
  type CardEditor,
} from '@/member-card/cardForm';
import { contentText, validityText } from '@/member-card/cardText';
import { stubMatchMedia } from './matchMedia';

vi.mock('@/api/card', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/card')>()),
  saveCard: vi.fn(),
}));
vi.mock('@/api/member', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/member')>()),
  getGradeOptions: vi.fn(),
}));

const api = await import('@/api/card');
const memberApi = await import('@/api/member');

beforeAll(stubMatchMedia);
const { default: CardForm } = await import('@/member-card/CardForm.vue');

function form(patch: Partial<CardEditor>): CardEditor {
  return { ...emptyCardForm(), name: '卡', price: 10, ...patch };
}

describe('"包含内容" and "有效期" of the catalogue', () => {
  it.each([
    [
      'a duration card: counted and unlimited items',
      {
        type: 4,
        products: [
          { name: 'A', number: 3, number_type: 1 },
          { name: 'B', number: 0, number_type: 2 },
        ],
      },
      'A x 3次 ；B x 不限次数 ',
    ],
    [
      'a count card',
      {
        type: 1,
        products: [
          { name: '洗车', number: 10 },
          { name: '打蜡', number: 2 },
        ],
      },
      '洗车 x 10 ；打蜡 x 2 ',
    ],
    [
      'an all-purpose card of one item',
      { type: 2, products: [{ name: '洗车', number: 1 }] },
      '洗车 x 1 ',
    ],
    ['a stored-value card', { type: 3, total_money: 1088.8, products: [] }, '1088.8 元 '],
    ['a stored-value card without total', { type: 3, total_money: null }, '0 元 '],
    ['no items', { type: 1, products: [] }, ''],
  ] as [string, CardProduct, string][])('%s', (_what, card, text) => {
    expect(contentText(card)).toBe(text);
  });

  it('shows permanent cards and the days of the others', () => {
    expect(validityText({ valid_type: 1, valid_days: 0 })).toBe('永久有效');
    expect(validityText({ valid_type: 2, valid_days: 30 })).toBe('开卡后30天');
  });
});

describe('card form rules', () => {
  it('a duration card sends unlimited items with 0 and counted ones with their uses', () => {
    const f = form({ valid_type: 1 });
    chooseType(f, 4);
    expect(f.valid_type).toBe(2);
    f.valid_days = 30;
    f.products = [
      { product_id: 1, name: 'A', number: 7, number_type: 2 },
      { product_id: 2, name: 'B', number: 5, number_type: 1 },
      { product_id: 3, name: 'C', number: '', number_type: 1 },
      { product_id: 4, name: 'D', number: 'x', number_type: 3 as 1 },
    ];
    normaliseDurationItems(f.products);
    expect(cardFormRequest(f)).toMatchObject({
      type: 4,
      valid_type: 2,
      valid_days: 30,
      products: [
        { product_id: 1, name: 'A', number: 0, number_type: 2 },
        { product_id: 2, name: 'B', number: 5, number_type: 1 },
        { product_id: 3, name: 'C', number: 1, number_type: 1 },
        { product_id: 4, name: 'D', number: 1, number_type: 1 },
      ],
    });
  });

  it('a stored-value card without a bonus sends gift_money 0, and no items', () => {
    const f = form({ type: 3, charge_money: ' 1000 ', grade_id: 4 });
    f.products = [{ product_id: 1, name: 'A', number: 1, number_type: 1 }];
    expect(cardFormRequest(f)).toEqual({
      type: 3,
      name: '卡',
      products: [],
      price: '10.00',
      charge_money: '1000',
      gift_money: '0.00',
      grade_id: 4,
      remark: '',
      valid_type: 1,
      sort: 0,
    });
    expect(cardFormRequest({ ...f, gift_money: 12.5 }).gift_money).toBe('12.50');
  });

  it('an all-purpose card sends its total and the uses per consumption as typed', () => {
    const f = form({ type: 2, products_count: 20, valid_type: 2, valid_days: 365 });
    f.products = [{ product_id: 8, name: '洗车', number: '2', number_type: 1 }];
    expect(cardFormRequest(f)).toMatchObject({
      products_count: 20,
      valid_days: 365,
      products: [{ product_id: 8, number: '2', number_type: 1 }],
    });
    expect(cardFormRequest(f)).not.toHaveProperty('charge_money');
  });

  it('a permanent card sends no days', () => {
    expect(cardFormRequest(form({ valid_type: 1, valid_days: 30 }))).not.toHaveProperty(
      'valid_days',
    );
  });

  it('refuses a count card without items; a stored-value card needs none', () => {
    expect(itemsError(form({ type: 1 }))).toBe('请选择卡项内容');
    expect(itemsError(form({ type: 2 }))).toBe('请选择卡项内容');
    expect(itemsError(form({ type: 4 }))).toBe('请选择卡项内容');
    expect(itemsError(form({ type: 3 }))).toBeUndefined();
    expect(
      itemsError(
        form({
          type: 1,
          products: [{ product_id: 1, name: 'A', number: undefined, number_type: 1 }],
        }),
      ),
    ).toBe('请输入次数');
    expect(
      itemsError(
        form({ type: 1, products: [{ product_id: 1, name: 'A', number: 2, number_type: 1 }] }),
      ),
    ).toBeUndefined();
  });

  it.each([
    [1, 1, undefined, undefined],
    [1, 2, undefined, '请输入有效天数'],
    [1, 2, 0, '请输入有效天数'],
    [1, 2, -1, '请输入有效天数'],
    [1, 2, 30, undefined],
    [4, 1, undefined, '请输入有效天数'],
    [4, 2, 30, undefined],
  ] as const)('type %i, valid_type %i, %s days: %s', (type, validType, days, error) => {
    expect(validDaysError(form({ type, valid_type: validType, valid_days: days }))).toBe(error);
  });

  it('opens a saved card: days only for day-based validity, duration items by their number', () => {
    const view = cardFormFromRecord({
      id: 5,
      type: 4,
      name: '月卡',
      price: 99,
      valid_type: 2,
      valid_days: 30,
      products: [
        { id: 1, name: 'A', number: 0 },
        { product_id: 2, name: 'B', number: 5 },
        { product_id: 3, name: 'C', number: 0, number_type: 1 },
      ],
    });
    expect(view.valid_days).toBe(30);
    expect(view.products).toEqual([
      { product_id: 1, name: 'A', number: undefined, number_type: 2 },
      { product_id: 2, name: 'B', number: 5, number_type: 1 },
      { product_id: 3, name: 'C', number: undefined, number_type: 1 },
    ]);
    const permanent = cardFormFromRecord({
      id: 6,
      type: 3,
      name: '储值',
      charge_money: 1000,
      grade_id: null,
      valid_type: 1,
      valid_days: 0,
    });
    expect(permanent).toMatchObject({ valid_type: 1, charge_money: '1000', sort: 0 });
    expect(permanent.valid_days).toBeUndefined();
    expect(permanent.grade_id).toBeUndefined();
  });

  it('the picker replaces the items; listed ones keep their uses and kind', () => {
    const current = [
      { product_id: 1, name: 'A', number: 9, number_type: 2 as const },
      { product_id: 2, name: 'B', number: 4, number_type: 1 as const },
    ];
    const chosen = [
      { product_id: 3, name: 'C', number: 1 },
      { product_id: 1, name: 'A', number: 1 },
    ];
    expect(itemsAfterPicking(current, chosen, 4)).toEqual([
      { product_id: 3, name: 'C', number: 1, number_type: 1 },
      { product_id: 1, name: 'A', number: 9, number_type: 2 },
    ]);
    expect(itemsAfterPicking([], chosen, 2)[0]).toEqual({
      product_id: 3,
      name: 'C',
      number: '1',
      number_type: 1,
    });
  });
});

describe('the card form dialog', () => {
  interface Editor {
    open(record?: CardProduct): void;
  }
  let wrapper: VueWrapper | undefined;

  beforeEach(() => {
    setActivePinia(createPinia());
    vi.mocked(api.saveCard).mockReset().mockResolvedValue({ id: 1 });
    vi.mocked(memberApi.getGradeOptions)
      .mockReset()
      .mockResolvedValue([{ id: 4, name: '金卡' }]);
    vi.spyOn(Message, 'success').mockReturnValue({ close: vi.fn() });
  });

  afterEach(() => {
    wrapper?.unmount();
    wrapper = undefined;
    document.body.innerHTML = '';
  });

  async function openForm(record?: CardProduct) {
    wrapper = mount(CardForm, { attachTo: document.body });
    (wrapper.vm as unknown as Editor).open(record);
    await flushPromises();
    return wrapper;
  }

  const dialog = () => document.body.querySelector('[data-testid="card-form"]')!;
  const title = () => document.body.querySelector('.arco-modal-title')?.textContent?.trim();
  const footerButtons = () =>
    Array.from(dialog().querySelectorAll('.arco-modal-footer .arco-btn'), (b) =>
      b.textContent?.trim(),
    );
  const radios = () =>
    Array.from(dialog().querySelectorAll('[data-testid="card-form-valid-type"] .arco-radio'), (r) =>
      r.textContent?.replace(/\s+/g, ' ').trim(),
    );
  const click = async (selector: string) => {
    document.body.querySelector<HTMLElement>(selector)!.click();
    await flushPromises();
  };
  const typeInto = async (testid: string, text: string) => {
    const el = document.body.querySelector<HTMLInputElement>(
      `[data-testid="${testid}"] input, input[data-testid="${testid}"]`,
    )!;
    el.focus();
    el.value = text;
    el.dispatchEvent(new Event('input'));
    await flushPromises();
    // Number fields take the value when the field is left.
    el.blur();
    await flushPromises();
  };
  const ok = async () => {
    dialog().querySelector<HTMLElement>('.arco-modal-footer .arco-btn-primary')!.click();
    await flushPromises();
  };

  it('choosing "时长卡" hides "永久有效" and selects the day-based validity', async () => {
    await openForm();
    expect(title()).toBe('新增卡项');
    expect(radios()).toEqual(['永久有效', '开卡后 天有效']);
    await click('[data-testid="card-form-type-4"]');
    expect(radios()).toEqual(['开卡后 天有效']);
    expect(dialog().querySelector('.arco-radio-checked')?.textContent).toContain('开卡后');
  });

  it('shows the fields of each type', async () => {
    await openForm();
    const shown = (testid: string) => Boolean(dialog().querySelector(`[data-testid="${testid}"]`));
    expect([
      shown('card-form-pick'),
      shown('card-form-products-count'),
      shown('card-form-charge'),
    ]).toEqual([true, false, false]);
    await click('[data-testid="card-form-type-2"]');
    expect(shown('card-form-products-count')).toBe(true);
    await click('[data-testid="card-form-type-3"]');
    expect([shown('card-form-pick'), shown('card-form-charge'), shown('card-form-grade')]).toEqual([
      false,
      true,
      true,
    ]);
    expect(memberApi.getGradeOptions).toHaveBeenCalledTimes(1);
  });

  it('refuses a count card without items and saves a stored-value card without any', async () => {
    await openForm();
    await typeInto('card-form-name', '十次卡');
    await typeInto('card-form-price', '100');
    await ok();
    expect(dialog().textContent).toContain('请选择卡项内容');
    expect(api.saveCard).not.toHaveBeenCalled();

    await click('[data-testid="card-form-type-3"]');
    await ok();
    expect(dialog().textContent).toContain('请输入储值金额');
    await typeInto('card-form-charge', '500');
    await ok();
    expect(api.saveCard).toHaveBeenCalledWith({
      type: 3,
      name: '十次卡',
      products: [],
      price: '100.00',
      charge_money: '500',
      gift_money: '0.00',
      remark: '',
      valid_type: 1,
      sort: 0,
    });
    expect(Message.success).toHaveBeenCalledWith('操作成功');
    expect(wrapper!.emitted('saved')).toHaveLength(1);
  });

  it('refuses day-based validity without days', async () => {
    await openForm();
    await click('[data-testid="card-form-type-4"]');
    await ok();
    expect(dialog().textContent).toContain('请输入有效天数');
  });

  it('shows a saved card read-only: no picker, no cancel, "关闭" only closes', async () => {
    await openForm({
      id: 7,
      type: 1,
      name: '洗车十次卡',
      price: 199,
      valid_type: 1,
      products: [{ id: 3, name: '洗车', number: 10, number_type: 1 }],
    });
    expect(title()).toBe('卡项详情');
    expect(footerButtons()).toEqual(['关闭']);
    expect(dialog().querySelector('[data-testid="card-form-pick"]')).toBeNull();
    expect(dialog().querySelector('[data-testid="card-form-item-remove"]')).toBeNull();
    expect(dialog().textContent).toContain('洗车');
    const name = dialog().querySelector<HTMLInputElement>('[data-testid="card-form-name"] input')!;
    expect(name.value).toBe('洗车十次卡');
    expect(name.disabled).toBe(true);
    await click('[data-testid="card-form-type-2"]');
    expect(dialog().querySelector('[data-testid="card-form-products-count"]')).toBeNull();
    await ok();
    expect(api.saveCard).not.toHaveBeenCalled();
  });
});
