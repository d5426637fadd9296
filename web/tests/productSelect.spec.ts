import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import type { Product } from '@/api/product';
import {
  pickerTableHeight,
  useProductSelection,
  type PresetItem,
} from '@/components/pickers/useProductSelection';

vi.mock('@/api/product', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/product')>()),
  getProductList: vi.fn(),
  getCategoryList: vi.fn(),
}));

const api = await import('@/api/product');
const { default: ProductSelect } = await import('@/components/pickers/ProductSelect.vue');

const row = (id: number, name = `item ${id}`) => ({ id, name });

describe('the chosen items', () => {
  it('starts from the given items with every count back to 1, without repeats', () => {
    const selection = useProductSelection();
    const preset: PresetItem[] = [
      { product_id: 7, name: '洗车', number: 3 },
      { product_id: '9', name: '打蜡', number: 2 },
      { product_id: 7, name: '洗车' },
    ];
    selection.reset(preset);
    expect(selection.result()).toEqual([
      { product_id: 7, name: '洗车', number: 1 },
      { product_id: 9, name: '打蜡', number: 1 },
    ]);
    expect(selection.keys.value).toEqual([7, 9]);
  });

  it.each([
    {
      name: 'ticks add in the order chosen',
      steps: [
        ['set', 3, true],
        ['set', 1, true],
        ['set', 2, true],
      ],
      ids: [3, 1, 2],
    },
    {
      name: 'a second tick of the same item adds nothing',
      steps: [
        ['set', 3, true],
        ['set', 3, true],
      ],
      ids: [3],
    },
    {
      name: 'unticking removes',
      steps: [
        ['set', 3, true],
        ['set', 1, true],
        ['set', 3, false],
      ],
      ids: [1],
    },
    {
      name: 'a row click toggles',
      steps: [
        ['toggle', 4],
        ['toggle', 5],
        ['toggle', 4],
      ],
      ids: [5],
    },
  ] as const)('checkbox mode: $name', ({ steps, ids }) => {
    const selection = useProductSelection();
    selection.reset([], 'checkbox');
    for (const [op, id, checked] of steps) {
      if (op === 'set') selection.set(row(id), checked!);
      else selection.toggle(row(id));
    }
    expect(selection.keys.value).toEqual(ids);
    expect(selection.result().every((item) => item.number === 1)).toBe(true);
  });

  it('radio mode keeps one item: a click makes it the only choice', () => {
    const selection = useProductSelection();
    selection.reset(
      [
        { product_id: 1, name: 'a' },
        { product_id: 2, name: 'b' },
      ],
      'radio',
    );
    expect(selection.keys.value).toEqual([1]);
    selection.toggle(row(5));
    expect(selection.keys.value).toEqual([5]);
    selection.toggle(row(5));
    expect(selection.keys.value).toEqual([5]);
    selection.set(row(6), true);
    expect(selection.result()).toEqual([{ product_id: 6, name: 'item 6', number: 1 }]);
  });

  it('hands back copies, not its own entries', () => {
    const selection = useProductSelection();
    selection.reset([{ product_id: 1, name: 'a' }]);
    selection.result()[0].number = 5;
    expect(selection.result()[0].number).toBe(1);
  });
});

describe('the table height', () => {
  it.each([
    [400, 240],
    [600, 240],
    [700, 340],
    [1000, 640],
    [1400, 640],
  ])('a %i-pixel window gives %i', (windowHeight, height) => {
    expect(pickerTableHeight(windowHeight)).toBe(height);
  });
});

describe('the picker dialog', () => {
  const products: Product[] = [
    { id: 11, type: 1, name: '洗发水', price: '25.00', category: { name: '洗护' }, images: [] },
    { id: 12, type: 1, name: '护发素', price: 30, category: { name: '洗护' }, images: [] },
    { id: 13, type: 1, name: '梳子', price: 5, category: null, images: [] },
  ];
  let wrapper: VueWrapper | undefined;

  beforeEach(() => {
    vi.mocked(api.getProductList).mockReset().mockResolvedValue({ list: products, total: 3 });
    vi.mocked(api.getCategoryList)
      .mockReset()
      .mockResolvedValue([{ id: 4, name: '洗护', sort: 1 }]);
  });

  afterEach(() => {
    wrapper?.unmount();
    wrapper = undefined;
    document.body.innerHTML = '';
  });

  async function openPicker(type: '1' | '2' | undefined, preset: PresetItem[], mode?: 'radio') {
    wrapper = mount(ProductSelect, { props: { type }, attachTo: document.body });
    (wrapper.vm as unknown as { open: (p: PresetItem[], m?: string) => void }).open(preset, mode);
    await flushPromises();
    return wrapper;
  }

  const bodyRows = () =>
    Array.from(document.body.querySelectorAll('.arco-table-body tbody .arco-table-tr'));
  const tickedNames = () =>
    bodyRows()
      .filter((tr) => tr.querySelector('.arco-checkbox-checked, .arco-radio-checked'))
      .map((tr) => tr.textContent?.match(/洗发水|护发素|梳子/)?.[0]);
  const okButton = () =>
    document.body.querySelector<HTMLButtonElement>('.arco-modal-footer .arco-btn-primary')!;

  it('asks for 10 products a page of every category, and loads the categories once', async () => {
    const picker = await openPicker('1', []);
    expect(api.getProductList).toHaveBeenCalledWith({
      page: 1,
      pageSize: 10,
      category_id: 0,
      type: 1,
    });
    expect(document.body.querySelector('.arco-modal-title')?.textContent).toContain('选择商品');
    (picker.vm as unknown as { open: () => void }).open();
    await flushPromises();
    expect(api.getCategoryList).toHaveBeenCalledTimes(1);
  });

  it('titles services and sends no type for both kinds', async () => {
    await openPicker(undefined, []);
    expect(document.body.querySelector('.arco-modal-title')?.textContent).toContain('选择服务项目');
    expect(vi.mocked(api.getProductList).mock.calls[0][0]).not.toHaveProperty('type');
  });

  it('reopens with two chosen items ticked and sends both with count 1', async () => {
    const picker = await openPicker('1', [
      { product_id: 12, name: '护发素', number: 4 },
      { product_id: 11, name: '洗发水', number: 2 },
    ]);
    expect(tickedNames()).toEqual(['洗发水', '护发素']);
    okButton().click();
    await flushPromises();
    expect(picker.emitted('confirm')?.[0]).toEqual([
      [
        { product_id: 12, name: '护发素', number: 1 },
        { product_id: 11, name: '洗发水', number: 1 },
      ],
    ]);
  });

  it('ticks by box and by row click, and unticks by a second click', async () => {
    const picker = await openPicker('1', []);
    const box = bodyRows()[2].querySelector<HTMLInputElement>('input[type="checkbox"]')!;
    box.click();
    await flushPromises();
    (bodyRows()[0] as HTMLElement).click();
    await flushPromises();
    expect(tickedNames()).toEqual(['洗发水', '梳子']);
    (bodyRows()[2] as HTMLElement).click();
    await flushPromises();
    okButton().click();
    await flushPromises();
    expect(picker.emitted('confirm')?.[0]).toEqual([
      [{ product_id: 11, name: '洗发水', number: 1 }],
    ]);
  });

  it('in radio mode a row click replaces the choice', async () => {
    const picker = await openPicker('1', [{ product_id: 11, name: '洗发水' }], 'radio');
    (bodyRows()[1] as HTMLElement).click();
    await flushPromises();
    okButton().click();
    await flushPromises();
    expect(picker.emitted('confirm')?.[0]).toEqual([
      [{ product_id: 12, name: '护发素', number: 1 }],
    ]);
  });

  it('searches with the words and the chosen category', async () => {
    await openPicker('2', []);
    const input = document.body.querySelector<HTMLInputElement>('.arco-input-search input')!;
    input.value = ' 洗 ';
    input.dispatchEvent(new Event('input'));
    await flushPromises();
    document.body.querySelector<HTMLButtonElement>('.arco-input-search .arco-btn')!.click();
    await flushPromises();
    expect(vi.mocked(api.getProductList).mock.calls.at(-1)?.[0]).toEqual({
      page: 1,
      pageSize: 10,
      category_id: 0,
      type: 2,
      words: '洗',
    });
  });
});
