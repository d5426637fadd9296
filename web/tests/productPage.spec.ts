import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Message } from '@arco-design/web-vue';
import { perm, permFragmentMixin } from '@/directives/perm';
import { useUserStore } from '@/store/user';
import Breadcrumb from '@/components/Breadcrumb.vue';
import type { Category, Product } from '@/api/product';
import { stubMatchMedia } from './matchMedia';

vi.mock('@/api/product', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/product')>()),
  getProductList: vi.fn(),
  getProductDetail: vi.fn(),
  getCategoryList: vi.fn(),
  destroyProduct: vi.fn(),
  destroyCategory: vi.fn(),
}));

const api = await import('@/api/product');
const { default: ProductPage } = await import('@/product/ProductPage.vue');

beforeAll(stubMatchMedia);

const products: Product[] = [
  {
    id: 1,
    type: 1,
    name: '洗发水',
    price: '25.5',
    stock: 8,
    sales_count: 3,
    online: 1,
    images: ['/uploads/1/a.png'],
  },
  { id: 2, type: 2, name: '洗车', price: 30, sales_count: 0, online: 0, images: [] },
];

let categories: Category[];
let pinia: Pinia;
let wrapper: VueWrapper | undefined;

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  localStorage.clear();
  categories = [
    { id: 5, name: '洗护', sort: 1 },
    { id: 6, name: '汽车', sort: 2 },
  ];
  vi.mocked(api.getProductList).mockReset().mockResolvedValue({ list: products, total: 2 });
  vi.mocked(api.getCategoryList)
    .mockReset()
    .mockImplementation(async () => categories);
  vi.mocked(api.destroyProduct).mockReset().mockResolvedValue();
  vi.mocked(api.destroyCategory).mockReset().mockResolvedValue();
  vi.spyOn(Message, 'success').mockReturnValue({ close: vi.fn() });
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
  document.body.innerHTML = '';
});

async function mountPage(permissions: string[] = ['*']) {
  useUserStore().permissions = permissions;
  wrapper = mount(ProductPage, {
    global: {
      plugins: [pinia],
      directives: { perm },
      mixins: [permFragmentMixin],
      components: { Breadcrumb },
    },
    attachTo: document.body,
  });
  await flushPromises();
  return wrapper;
}

const lastQuery = () => vi.mocked(api.getProductList).mock.calls.at(-1)?.[0];
const tab = (title: string) =>
  wrapper!.findAll('.arco-tabs-tab').find((el) => el.text().trim() === title)!;
const button = (text: string) =>
  wrapper!.findAll<HTMLElement>('button, .arco-link').find((el) => el.text().trim() === text);
const shown = (text: string) => {
  const el = button(text);
  return Boolean(el) && el!.element.style.display !== 'none';
};

async function typeWords(text: string) {
  const input = wrapper!.get<HTMLInputElement>('[data-testid="product-search"] input');
  await input.setValue(text);
}

describe('the catalogue screen', () => {
  it('lists page 1 of every category, 20 a page, with the category tabs', async () => {
    await mountPage();
    expect(lastQuery()).toEqual({ page: 1, pageSize: 20, category_id: 0 });
    expect(wrapper!.findAll('.arco-tabs-tab').map((el) => el.text().trim())).toEqual([
      '全部',
      '未分类',
      '洗护',
      '汽车',
    ]);
    expect(wrapper!.text()).toContain('项目商品');
  });

  it('shows type, price, stock, sales and status of each item', async () => {
    await mountPage();
    const rows = wrapper!
      .findAll('tbody .arco-table-tr')
      .map((tr) => tr.findAll('.arco-table-td').map((td) => td.text().trim()));
    expect(rows.map((cells) => cells.slice(0, 6))).toEqual([
      ['洗发水', '产品', '¥25.50', '8', '3', '已上架'],
      ['洗车', '服务', '¥30.00', '-', '0', '未上架'],
    ]);
    const productTag = wrapper!.findAll('.arco-tag')[0];
    expect(productTag.classes()).toContain('arco-tag-blue');
  });

  it('puts a placeholder where an item without a picture would show one', async () => {
    await mountPage();
    const [withPicture, without] = wrapper!.findAll('tbody .arco-table-tr');
    expect(withPicture.find('.arco-image').exists()).toBe(true);
    expect(withPicture.find('[data-testid="product-no-image"]').exists()).toBe(false);
    expect(without.find('.arco-image').exists()).toBe(false);
    expect(without.find('[data-testid="product-no-image"]').exists()).toBe(true);
  });

  it('sends category_id -1 for "未分类", without the search words', async () => {
    await mountPage();
    await typeWords('洗');
    await button('查询')!.trigger('click');
    await flushPromises();
    expect(lastQuery()).toEqual({ page: 1, pageSize: 20, category_id: 0, words: '洗' });
    await tab('未分类').trigger('click');
    await flushPromises();
    expect(lastQuery()).toEqual({ page: 1, pageSize: 20, category_id: -1 });
    expect(
      wrapper!.get<HTMLInputElement>('[data-testid="product-search"] input').element.value,
    ).toBe('');
  });

  it('searches by words within the chosen category from page 1', async () => {
    await mountPage();
    await tab('汽车').trigger('click');
    await flushPromises();
    await typeWords(' 6901234 ');
    await button('查询')!.trigger('click');
    await flushPromises();
    expect(lastQuery()).toEqual({ page: 1, pageSize: 20, category_id: 6, words: '6901234' });
  });

  it('deletes an item after the confirmation and reloads page 1', async () => {
    await mountPage();
    await wrapper!
      .findAll<HTMLElement>('button, .arco-link')
      .filter((el) => el.text().trim() === '删除')[1]
      .trigger('click');
    await flushPromises();
    const popup = document.body.querySelector('.arco-popconfirm');
    expect(popup?.textContent).toContain('确认删除?');
    popup!.querySelector<HTMLButtonElement>('.arco-btn-primary')!.click();
    await flushPromises();
    expect(api.destroyProduct).toHaveBeenCalledWith(2);
    expect(Message.success).toHaveBeenCalledWith('操作成功');
    expect(lastQuery()).toMatchObject({ page: 1 });
  });

  it.each([
    { permissions: ['*'], visible: ['新建', '分类管理', '编辑', '删除'], hidden: [] },
    { permissions: ['product:form'], visible: ['新建', '编辑', '删除'], hidden: ['分类管理'] },
    { permissions: ['product:category'], visible: ['分类管理'], hidden: ['新建', '编辑', '删除'] },
    { permissions: ['order:list'], visible: [], hidden: ['新建', '分类管理', '编辑', '删除'] },
  ])('with $permissions shows $visible', async ({ permissions, visible, hidden }) => {
    await mountPage(permissions);
    for (const text of visible) expect(shown(text), text).toBe(true);
    for (const text of hidden) expect(shown(text), text).toBe(false);
    expect(shown('查询')).toBe(true);
  });

  it('goes back to "全部" when the category of the open tab is deleted', async () => {
    await mountPage();
    await tab('汽车').trigger('click');
    await flushPromises();
    await button('分类管理')!.trigger('click');
    await flushPromises();
    const dialog = document.body.querySelector('[data-testid="category-manage"]')!;
    const row = Array.from(dialog.querySelectorAll('.arco-table-tr')).find((tr) =>
      tr.textContent?.includes('汽车'),
    )!;
    Array.from(row.querySelectorAll<HTMLElement>('button, .arco-link'))
      .find((el) => el.textContent?.trim() === '删除')!
      .click();
    await flushPromises();
    categories = categories.filter((category) => category.id !== 6);
    document.body
      .querySelector('.arco-popconfirm')!
      .querySelector<HTMLButtonElement>('.arco-btn-primary')!
      .click();
    await flushPromises();
    expect(api.destroyCategory).toHaveBeenCalledWith(6);
    expect(lastQuery()).toEqual({ page: 1, pageSize: 20, category_id: 0 });
    expect(wrapper!.findAll('.arco-tabs-tab').map((el) => el.text().trim())).toEqual([
      '全部',
      '未分类',
      '洗护',
    ]);
  });
});
