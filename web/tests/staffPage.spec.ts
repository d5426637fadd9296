import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Message } from '@arco-design/web-vue';
import { perm, permFragmentMixin } from '@/directives/perm';
import { useUserStore } from '@/store/user';
import Breadcrumb from '@/components/Breadcrumb.vue';
import type { Staff } from '@/api/staff';
import { stubMatchMedia } from './matchMedia';

vi.mock('@/api/staff', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/staff')>()),
  getStaffList: vi.fn(),
  getStaffDetail: vi.fn(),
  saveStaff: vi.fn(),
  destroyStaff: vi.fn(),
  getStaffQrcode: vi.fn(),
  getPermissionTree: vi.fn(),
  getJobList: vi.fn(),
  saveJob: vi.fn(),
  destroyJob: vi.fn(),
}));
vi.mock('vue-router', async (importOriginal) => ({
  ...(await importOriginal<typeof import('vue-router')>()),
  useRouter: () => ({ push: vi.fn() }),
}));

const api = await import('@/api/staff');
const { default: StaffPage } = await import('@/staff/StaffPage.vue');
const { emptyStaffForm, permissionKeys, staffFormFromDetail, staffFormRequest, permissionMatches } =
  await import('@/staff/staffForm');

beforeAll(stubMatchMedia);

const STAFF: Staff[] = [
  { id: 1, name: '店长', mobile: '13800000000', status: 1, job: null, is_brand_admin: 1 },
  {
    id: 7,
    name: '小王',
    mobile: '13700000001',
    status: 0,
    job_id: 5,
    job: { id: 5, name: '美发师' },
  },
];

let pinia: Pinia;
let wrapper: VueWrapper | undefined;

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  localStorage.clear();
  vi.mocked(api.getStaffList).mockReset().mockResolvedValue({ list: STAFF, total: 2 });
  vi.mocked(api.getStaffDetail).mockReset().mockResolvedValue(STAFF[1]);
  vi.mocked(api.saveStaff).mockReset().mockResolvedValue({ id: 9 });
  vi.mocked(api.destroyStaff).mockReset().mockResolvedValue(undefined);
  vi.mocked(api.getStaffQrcode).mockReset().mockResolvedValue('data:image/png;base64,AAAA');
  vi.mocked(api.getPermissionTree)
    .mockReset()
    .mockResolvedValue([
      {
        value: 'member',
        title: '会员',
        children: [
          { value: 'member:list', title: '会员列表' },
          { value: 'member:detail', title: '会员详情' },
        ],
      },
      {
        value: 'stats',
        title: '统计',
        children: [{ value: 'stats:my-performance', title: '我的业绩' }],
      },
    ]);
  vi.mocked(api.getJobList)
    .mockReset()
    .mockResolvedValue([{ id: 5, name: '美发师' }]);
  vi.spyOn(Message, 'success').mockReturnValue({ close: vi.fn() });
  vi.spyOn(Message, 'loading').mockReturnValue({ close: vi.fn() });
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
  document.body.innerHTML = '';
});

async function mountPage(permissions: string[] = ['*']) {
  useUserStore().permissions = permissions;
  wrapper = mount(StaffPage, {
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

const buttons = (text: string) =>
  wrapper!.findAll<HTMLElement>('button, .arco-link').filter((el) => el.text().trim() === text);
const shown = (text: string) => buttons(text).some((el) => el.element.style.display !== 'none');

/** The dialog's own OK button (`data-testid` lands on the dialog's container). */
function okButton(testid: string): HTMLButtonElement {
  const dialog = document.body.querySelector(`[data-testid="${testid}"]`)!;
  return dialog.querySelector<HTMLButtonElement>('.arco-modal-footer .arco-btn-primary')!;
}

describe('the staff screen', () => {
  it('lists 20 a page with name, mobile, status and job', async () => {
    await mountPage();
    expect(api.getStaffList).toHaveBeenCalledWith({ page: 1, pageSize: 20 });
    const rows = wrapper!
      .findAll('tbody .arco-table-tr')
      .map((tr) => tr.findAll('.arco-table-td').map((td) => td.text().trim()));
    expect(rows.map((cells) => cells.slice(0, 4))).toEqual([
      ['店店长', '13800000000', '启用', ''],
      ['小小王', '13700000001', '停用', '美发师'],
    ]);
    const tags = wrapper!.findAll('.arco-tag');
    expect(tags[0].classes()).toContain('arco-tag-green');
    expect(tags[1].classes()).toContain('arco-tag-red');
  });

  it('searches by name from page 1', async () => {
    await mountPage();
    await wrapper!.get('[data-testid="staff-search"] input').setValue(' 小王 ');
    await buttons('查询')[0].trigger('click');
    await flushPromises();
    expect(vi.mocked(api.getStaffList).mock.calls.at(-1)?.[0]).toEqual({
      page: 1,
      pageSize: 20,
      name: '小王',
    });
  });

  it('names the staff member in the delete confirmation', async () => {
    await mountPage();
    await buttons('删除')[1].trigger('click');
    await flushPromises();
    const popup = document.body.querySelector('.arco-popconfirm');
    expect(popup?.textContent).toContain('确认删除小王 吗?');
    popup!.querySelector<HTMLButtonElement>('.arco-btn-primary')!.click();
    await flushPromises();
    expect(api.destroyStaff).toHaveBeenCalledWith(7);
    expect(Message.success).toHaveBeenCalledWith('操作成功');
    expect(api.getStaffList).toHaveBeenCalledTimes(2);
  });

  it.each([
    { permissions: ['*'], visible: ['添加员工', '编辑', '管理岗位', '删除', '二维码'], hidden: [] },
    {
      permissions: ['staff:job'],
      visible: ['管理岗位', '删除', '二维码', '业绩统计'],
      hidden: ['添加员工', '编辑'],
    },
    {
      permissions: ['staff:form'],
      visible: ['添加员工', '编辑', '删除', '二维码'],
      hidden: ['管理岗位'],
    },
  ])('with $permissions shows $visible', async ({ permissions, visible, hidden }) => {
    await mountPage(permissions);
    for (const text of visible) expect(shown(text), text).toBe(true);
    for (const text of hidden) expect(shown(text), text).toBe(false);
  });

  it('shows the binding code in its dialog', async () => {
    await mountPage();
    await buttons('二维码')[1].trigger('click');
    await flushPromises();
    expect(Message.loading).toHaveBeenCalledWith(expect.objectContaining({ content: '生成中...' }));
    expect(api.getStaffQrcode).toHaveBeenCalledWith(7);
    const dialog = document.body.querySelector('[data-testid="staff-qrcode"]')!;
    expect(dialog.textContent).toContain('员工二维码');
    expect(dialog.querySelector('img')!.getAttribute('src')).toBe('data:image/png;base64,AAAA');
    expect(dialog.textContent).toContain('员工扫码绑定公众号，绑定后可在公众号中使用员工功能');
  });

  it('saves a new staff member untouched with exactly the starting key', async () => {
    await mountPage();
    await buttons('添加员工')[0].trigger('click');
    await flushPromises();
    expect(document.body.querySelector('.arco-modal-title')?.textContent).toContain('创建员工');
    expect(api.getPermissionTree).toHaveBeenCalledTimes(1);
    const name = document.body.querySelector<HTMLInputElement>(
      '[data-testid="staff-form-name"] input, input[data-testid="staff-form-name"]',
    )!;
    name.value = '新同事';
    name.dispatchEvent(new Event('input'));
    await flushPromises();
    okButton('edit-staff').click();
    await flushPromises();
    expect(api.saveStaff).toHaveBeenCalledWith({
      name: '新同事',
      avatar: '',
      mobile: '',
      permissions: ['stats:my-performance'],
      status: 1,
    });
    expect(Message.success).toHaveBeenCalledWith('操作成功');
  });

  it('refuses a staff member without a name', async () => {
    await mountPage();
    await buttons('添加员工')[0].trigger('click');
    await flushPromises();
    okButton('edit-staff').click();
    await flushPromises();
    expect(api.saveStaff).not.toHaveBeenCalled();
    expect(document.body.textContent).toContain('请输入员工姓名');
  });

  it('edits a staff member from its detail, loading the tree and jobs once', async () => {
    await mountPage();
    await buttons('编辑')[1].trigger('click');
    await flushPromises();
    expect(Message.loading).toHaveBeenCalledWith(expect.objectContaining({ content: '加载中...' }));
    expect(api.getStaffDetail).toHaveBeenCalledWith(7);
    expect(document.body.querySelector('.arco-modal-title')?.textContent).toContain('修改员工');
    okButton('edit-staff').click();
    await flushPromises();
    expect(api.saveStaff).toHaveBeenCalledWith({
      id: 7,
      name: '小王',
      avatar: '',
      mobile: '13700000001',
      job_id: 5,
      permissions: [],
      status: 0,
    });
    await buttons('编辑')[1].trigger('click');
    await flushPromises();
    expect(api.getPermissionTree).toHaveBeenCalledTimes(1);
  });
});

describe('the staff form record', () => {
  it('starts with the starting key and status 1', () => {
    expect(emptyStaffForm()).toMatchObject({ permissions: ['stats:my-performance'], status: 1 });
  });

  it('reads a detail without its password', () => {
    expect(
      staffFormFromDetail({ id: 3, name: 'a', status: 0, job_id: null, permissions: ['x:y'] }),
    ).toEqual({
      id: 3,
      name: 'a',
      avatar: '',
      mobile: '',
      job_id: undefined,
      password: '',
      permissions: ['x:y'],
      status: 0,
    });
  });

  it('sends keys only, and the password only when typed', () => {
    expect(
      permissionKeys(['member', 'member:list', 'member:list', 'stats:my-performance']),
    ).toEqual(['member:list', 'stats:my-performance']);
    const form = { ...emptyStaffForm(), name: ' 甲 ', password: 'secret-1', job_id: 4 };
    expect(staffFormRequest(form)).toMatchObject({ name: '甲', password: 'secret-1', job_id: 4 });
    expect(staffFormRequest({ ...form, password: '' })).not.toHaveProperty('password');
  });

  it('searches the tree by title or key', () => {
    const node = { value: 'member:list', title: '会员列表' };
    expect(permissionMatches('会员', node)).toBe(true);
    expect(permissionMatches('MEMBER:', node)).toBe(true);
    expect(permissionMatches('订单', node)).toBe(false);
    expect(permissionMatches(' ', node)).toBe(true);
  });
});
