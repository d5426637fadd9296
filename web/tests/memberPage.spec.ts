import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Message } from '@arco-design/web-vue';
import { perm, permFragmentMixin } from '@/directives/perm';
import { useUserStore } from '@/store/user';
import Breadcrumb from '@/components/Breadcrumb.vue';
import type { Member } from '@/api/member';
import { accountLines, mobileCell, timeCell } from '@/member/memberDisplay';
import { stubMatchMedia } from './matchMedia';

vi.mock('@/api/member', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/member')>()),
  getMemberList: vi.fn(),
  destroyMember: vi.fn(),
  restoreMember: vi.fn(),
  getGradeOptions: vi.fn(),
  getGradeList: vi.fn(),
}));
vi.mock('@/api/product', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/product')>()),
  getProductList: vi.fn(),
}));

const api = await import('@/api/member');
const productApi = await import('@/api/product');
const { default: MemberPage } = await import('@/member/MemberPage.vue');

beforeAll(stubMatchMedia);

const live: Member[] = [
  {
    id: 1,
    name: '张三',
    gender: '1',
    mobile: '13912345678',
    grade: { id: 3, name: '金卡' },
    balance: '120.5',
    products_count: 4,
    birthday: '1990-05-01',
    created_at: '2026-01-02 10:00:00',
  },
  {
    id: 2,
    name: '李四',
    gender: '2',
    mobile: '',
    grade: null,
    balance: '0.00',
    products_count: 0,
    birthday: '',
    created_at: '2026-02-03 11:00:00',
  },
];

const trashedRows: Member[] = [
  { ...live[0], id: 7, name: '王五', deleted_at: '2026-03-01 09:00:00' },
  { ...live[1], id: 8, name: '赵六', deleted_at: null },
];

let pinia: Pinia;
let wrapper: VueWrapper | undefined;

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  localStorage.clear();
  vi.mocked(api.getMemberList)
    .mockReset()
    .mockImplementation(async (query) =>
      query.trashed ? { list: trashedRows, total: 2 } : { list: live, total: 25 },
    );
  vi.mocked(api.destroyMember).mockReset().mockResolvedValue();
  vi.mocked(api.restoreMember).mockReset().mockResolvedValue();
  vi.mocked(api.getGradeOptions).mockReset().mockResolvedValue([]);
  vi.mocked(api.getGradeList).mockReset().mockResolvedValue([]);
  vi.mocked(productApi.getProductList).mockReset().mockResolvedValue({ list: [], total: 0 });
  vi.spyOn(Message, 'success').mockReturnValue({ close: vi.fn() });
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
  document.body.innerHTML = '';
});

async function mountPage(permissions: string[] = ['*']) {
  useUserStore().permissions = permissions;
  wrapper = mount(MemberPage, {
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

const lastQuery = () => vi.mocked(api.getMemberList).mock.calls.at(-1)?.[0];
// Buttons of the toolbar and links of the "操作" column.
const button = (text: string) =>
  wrapper!.findAll<HTMLElement>('button, a').find((el) => el.text().trim() === text);
const shown = (text: string) => {
  const el = button(text);
  return Boolean(el) && el!.element.style.display !== 'none';
};
const cells = () =>
  wrapper!
    .findAll('tbody .arco-table-tr')
    .map((tr) => tr.findAll('.arco-table-td').map((td) => td.text().trim()));
const searchInput = () => wrapper!.get<HTMLInputElement>('[data-testid="member-search"] input');
const cardTitle = () => wrapper!.get('.arco-card-header-title').text().trim();

describe('member cells', () => {
  it.each([
    ['13912345678', true, { text: '13912345678', empty: false }],
    ['13912345678', false, { text: '****', empty: false }],
    ['', false, { text: '未绑定手机号', empty: true }],
    ['', true, { text: '未绑定手机号', empty: true }],
    [undefined, false, { text: '未绑定手机号', empty: true }],
  ])('mobile %j with member:phone %s', (mobile, maySee, expected) => {
    expect(mobileCell(mobile, maySee)).toEqual(expected);
  });

  it.each([
    [{ balance: '120.5', products_count: 4 }, ['余额：$120.50', '卡项：4 次 ']],
    [{ balance: '0.00', products_count: 0 }, []],
    [{ balance: 3, product_count: 2 }, ['余额：$3.00', '卡项：2 次 ']],
    [{ balance: '-5', products_count: 1 }, ['卡项：1 次 ']],
  ])('account of %j', (member, lines) => {
    expect(accountLines(member, (v) => `$${Number(v).toFixed(2)}`)).toEqual(lines);
  });

  it('shows the deletion time in the recycle bin, "-" when unknown', () => {
    expect(timeCell({ created_at: 'c', deleted_at: 'd' }, false)).toBe('c');
    expect(timeCell({ created_at: 'c', deleted_at: 'd' }, true)).toBe('d');
    expect(timeCell({ created_at: 'c', deleted_at: null }, true)).toBe('-');
  });
});

describe('the member list screen', () => {
  it('loads page 1 of live members, 10 a page, with every column', async () => {
    await mountPage();
    expect(lastQuery()).toEqual({ page: 1, pageSize: 10, words: '', created_at: [], trashed: 0 });
    expect(cardTitle()).toBe('会员列表');
    const headers = wrapper!.findAll('thead th').map((th) => th.text().trim());
    expect(headers).toEqual([
      '头像',
      '会员姓名',
      '手机号',
      '会员等级',
      '会员账户',
      '生日',
      '注册时间',
      '操作',
    ]);
    expect(cells().map((row) => row.slice(1, 7))).toEqual([
      [
        '张三',
        '13912345678',
        '金卡',
        '余额：¥120.50卡项：4 次',
        '1990-05-01',
        '2026-01-02 10:00:00',
      ],
      ['李四', '未绑定手机号', '', '', '', '2026-02-03 11:00:00'],
    ]);
    expect(wrapper!.find('.arco-tag').classes()).toContain('arco-tag-blue');
    expect(wrapper!.text()).toContain('共 25 条');
  });

  it('masks every mobile without member:phone but still says a member has none', async () => {
    await mountPage(['member:list', 'member:detail']);
    expect(cells().map((row) => row[2])).toEqual(['****', '未绑定手机号']);
    const empty = wrapper!.findAll('[data-testid="member-mobile"]')[1];
    expect(empty.classes()).toContain('member-page-muted');
  });

  it('searches by words from page 1', async () => {
    await mountPage();
    await wrapper!
      .findAll('.arco-pagination-item')
      .find((el) => el.text() === '2')!
      .trigger('click');
    await flushPromises();
    expect(lastQuery()).toMatchObject({ page: 2 });
    await searchInput().setValue(' A1001 ');
    await button('查询')!.trigger('click');
    await flushPromises();
    expect(lastQuery()).toMatchObject({ page: 1, words: 'A1001', trashed: 0 });
  });

  it('enters the recycle bin with search text: clears it and shows page 1 of deleted members', async () => {
    await mountPage();
    await searchInput().setValue('张');
    await wrapper!
      .findAll('.arco-pagination-item')
      .find((el) => el.text() === '3')!
      .trigger('click');
    await flushPromises();
    await button('回收站')!.trigger('click');
    await flushPromises();
    expect(lastQuery()).toEqual({ page: 1, pageSize: 10, words: '', created_at: [], trashed: 1 });
    expect(searchInput().element.value).toBe('');
    expect(cardTitle()).toBe('回收站 · 已删除会员');
    expect(wrapper!.get('[data-testid="member-recycle-note"]').text()).toBe(
      '以下为已删除的会员。可查看详情或恢复；恢复时若手机号已被其他会员占用，将无法恢复。',
    );
    expect(wrapper!.findAll('thead th').map((th) => th.text().trim())).toContain('删除时间');
    expect(cells().map((row) => row[6])).toEqual(['2026-03-01 09:00:00', '-']);
    for (const text of ['回收站', '等级管理', '新建', '编辑', '删除'])
      expect(shown(text)).toBe(false);
    expect(shown('返回列表')).toBe(true);
    expect(shown('恢复')).toBe(true);

    await button('返回列表')!.trigger('click');
    await flushPromises();
    expect(lastQuery()).toMatchObject({ page: 1, words: '', trashed: 0 });
    expect(cardTitle()).toBe('会员列表');
    expect(wrapper!.find('[data-testid="member-recycle-note"]').exists()).toBe(false);
  });

  it.each([
    { permissions: ['*'], visible: ['新建', '编辑', '删除'], hidden: [] },
    { permissions: ['member:list'], visible: ['新建'], hidden: ['编辑', '删除'] },
    { permissions: ['member:list', 'member:detail'], visible: ['编辑', '删除'], hidden: [] },
  ])('with $permissions shows $visible', async ({ permissions, visible, hidden }) => {
    await mountPage(permissions);
    for (const text of visible) expect(shown(text), text).toBe(true);
    for (const text of hidden) expect(shown(text), text).toBe(false);
  });

  async function confirmFirst(text: string, question: string) {
    await button(text)!.trigger('click');
    await flushPromises();
    const popup = document.body.querySelector('.arco-popconfirm');
    expect(popup?.textContent).toContain(question);
    const buttons = Array.from(popup!.querySelectorAll('button'), (b) => b.textContent?.trim());
    expect(buttons).toEqual(['取消', '确认']);
    popup!.querySelector<HTMLButtonElement>('.arco-btn-primary')!.click();
    await flushPromises();
  }

  it('deletes a member after "确认删除?" and reloads', async () => {
    await mountPage();
    const calls = vi.mocked(api.getMemberList).mock.calls.length;
    await confirmFirst('删除', '确认删除?');
    expect(api.destroyMember).toHaveBeenCalledWith(1);
    expect(Message.success).toHaveBeenCalledWith('操作成功');
    expect(vi.mocked(api.getMemberList).mock.calls.length).toBe(calls + 1);
  });

  it('restores a member after "确认恢复该会员?" with "会员已恢复"', async () => {
    await mountPage();
    await button('回收站')!.trigger('click');
    await flushPromises();
    await confirmFirst('恢复', '确认恢复该会员?');
    expect(api.restoreMember).toHaveBeenCalledWith(7);
    expect(Message.success).toHaveBeenCalledWith('会员已恢复');
    expect(lastQuery()).toMatchObject({ trashed: 1 });
  });

  it('keeps the rows when the restore is refused', async () => {
    vi.mocked(api.restoreMember).mockRejectedValue(new Error('该会员的手机号已被其他会员使用'));
    await mountPage();
    await button('回收站')!.trigger('click');
    await flushPromises();
    const calls = vi.mocked(api.getMemberList).mock.calls.length;
    await confirmFirst('恢复', '确认恢复该会员?');
    expect(Message.success).not.toHaveBeenCalled();
    expect(vi.mocked(api.getMemberList).mock.calls.length).toBe(calls);
    expect(cells().map((row) => row[1])).toEqual(['王五', '赵六']);
  });

  it('keeps the rows of the last page when a reload fails', async () => {
    await mountPage();
    vi.mocked(api.getMemberList).mockRejectedValueOnce(new Error('Request Error'));
    await button('查询')!.trigger('click');
    await flushPromises();
    expect(cells().map((row) => row[1])).toEqual(['张三', '李四']);
  });

  it('opens the grade dialog on first use and loads the items once', async () => {
    await mountPage();
    expect(productApi.getProductList).not.toHaveBeenCalled();
    await button('等级管理')!.trigger('click');
    await flushPromises();
    expect(document.body.querySelector('[data-testid="member-level"]')).not.toBeNull();
    expect(productApi.getProductList).toHaveBeenCalledWith({ page: 1, pageSize: 1000 });
    expect(api.getGradeList).toHaveBeenCalledTimes(1);
    await button('等级管理')!.trigger('click');
    await flushPromises();
    expect(productApi.getProductList).toHaveBeenCalledTimes(1);
    expect(api.getGradeList).toHaveBeenCalledTimes(2);
  });
});
