import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { Message } from '@arco-design/web-vue';
import type { Member } from '@/api/member';
import {
  emptyMemberForm,
  memberFormFromRecord,
  memberFormRequest,
  type MemberEditor,
} from '@/member/memberForm';
import { stubMatchMedia } from './matchMedia';

vi.mock('@/api/member', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/member')>()),
  getGradeOptions: vi.fn(),
  saveMember: vi.fn(),
}));

const api = await import('@/api/member');

beforeAll(stubMatchMedia);
const { default: MemberForm } = await import('@/member/MemberForm.vue');

const member: Member = {
  id: 42,
  pid: 0,
  store_id: 1,
  name: '张三',
  avatar: '/uploads/1/a.png',
  gender: '2',
  number: 'A1001',
  mobile: '13912345678',
  birthday: '1990-05-01',
  grade_id: 3,
  grade: { id: 3, name: '金卡' },
  balance: '120.00',
  integral: 30,
  remark: '老客户',
  created_at: '2026-01-02 10:00:00',
};

describe('filling the member form', () => {
  it('copies the nine keys of a member with an id', () => {
    expect(memberFormFromRecord(member)).toEqual({
      id: 42,
      avatar: '/uploads/1/a.png',
      name: '张三',
      gender: '2',
      mobile: '13912345678',
      number: 'A1001',
      birthday: '1990-05-01',
      grade_id: 3,
      remark: '老客户',
    });
  });

  it.each([
    ['no record', undefined],
    ['null', null],
    ['a record without id', { name: '李四', mobile: '13800000000' } as Partial<Member>],
    ['id 0', { id: 0, name: '李四' } as Partial<Member>],
  ])('starts blank for %s, gender male', (_label, record) => {
    expect(memberFormFromRecord(record)).toEqual(emptyMemberForm());
    expect(emptyMemberForm().gender).toBe('1');
  });

  it.each([
    ['1', '1'],
    ['2', '2'],
    ['0', '1'],
    ['', '1'],
    [undefined, '1'],
  ])('reads gender %j as %j', (gender, expected) => {
    expect(memberFormFromRecord({ id: 1, name: 'x', gender }).gender).toBe(expected);
  });

  it('takes the grade from grade when grade_id is missing, and none from null', () => {
    expect(memberFormFromRecord({ id: 1, grade: { id: 7, name: '银卡' } }).grade_id).toBe(7);
    expect(memberFormFromRecord({ id: 1, grade_id: null, grade: null }).grade_id).toBeUndefined();
  });

  it('turns missing texts into empty fields rather than "undefined"', () => {
    const form = memberFormFromRecord({ id: 5, name: '王五' });
    expect(form).toMatchObject({ mobile: '', number: '', birthday: '', remark: '', avatar: '' });
  });
});

describe('the request of a save', () => {
  const filled = (): MemberEditor => ({ ...memberFormFromRecord(member) });

  it('sends id first and the eight fields, trimmed', () => {
    const form = filled();
    form.name = ' 张三 ';
    form.mobile = ' 13912345678 ';
    const request = memberFormRequest(form);
    expect(Object.keys(request)).toEqual([
      'id',
      'name',
      'mobile',
      'avatar',
      'gender',
      'number',
      'birthday',
      'remark',
      'grade_id',
    ]);
    expect(request).toMatchObject({ id: 42, name: '张三', mobile: '13912345678', grade_id: 3 });
  });

  it('has no id for a new member and no grade when none is chosen', () => {
    const form = emptyMemberForm();
    form.name = '新会员';
    form.mobile = '13700000000';
    const request = memberFormRequest(form);
    expect(request).not.toHaveProperty('id');
    expect(request).not.toHaveProperty('grade_id');
    expect(request).toMatchObject({ gender: '1', birthday: '', number: '', remark: '' });
  });

  it('sends back the masked number of a caller who may not see it unchanged', () => {
    const form = memberFormFromRecord({ ...member, mobile: '****' });
    expect(memberFormRequest(form).mobile).toBe('****');
  });
});

describe('the member-form dialog', () => {
  interface Editor {
    open(record?: Partial<Member> | null): void;
  }
  let wrapper: VueWrapper | undefined;

  beforeEach(() => {
    vi.mocked(api.getGradeOptions)
      .mockReset()
      .mockResolvedValue([
        { id: 3, name: '金卡' },
        { id: 4, name: '银卡' },
      ]);
    vi.mocked(api.saveMember).mockReset().mockResolvedValue({ id: 9 });
    vi.spyOn(Message, 'success').mockReturnValue({ close: vi.fn() });
  });

  afterEach(() => {
    wrapper?.unmount();
    wrapper = undefined;
    document.body.innerHTML = '';
  });

  function mountForm() {
    wrapper = mount(MemberForm, {
      attachTo: document.body,
      // Real transitions, so the dialog says when it has closed.
      global: { stubs: { transition: false } },
    });
    return { form: wrapper, editor: wrapper.vm as unknown as Editor };
  }

  const title = () => document.body.querySelector('.arco-modal-title')?.textContent?.trim();
  const input = (testid: string) =>
    document.body.querySelector<HTMLInputElement>(
      `[data-testid="${testid}"] input, input[data-testid="${testid}"]`,
    )!;
  const modalShown = () => {
    const wrapperEl = document.body.querySelector('.arco-modal-wrapper') as HTMLElement | null;
    return Boolean(wrapperEl) && wrapperEl!.style.display !== 'none';
  };
  const ok = async () => {
    document.body.querySelector<HTMLButtonElement>('.arco-modal-footer .arco-btn-primary')!.click();
    await flushPromises();
  };
  const cancel = async () => {
    document.body
      .querySelector<HTMLButtonElement>('.arco-modal-footer .arco-btn:not(.arco-btn-primary)')!
      .click();
    await flushPromises();
  };
  const typeInto = async (testid: string, text: string) => {
    const el = input(testid);
    el.value = text;
    el.dispatchEvent(new Event('input'));
    await flushPromises();
  };

  it('opens blank as "新增会员" and loads the grade choices once', async () => {
    const { editor } = mountForm();
    editor.open();
    await flushPromises();
    expect(title()).toBe('新增会员');
    expect(input('member-form-name').value).toBe('');
    expect(document.body.querySelector('.arco-radio-checked')?.textContent?.trim()).toBe('男');
    editor.open();
    await flushPromises();
    expect(api.getGradeOptions).toHaveBeenCalledTimes(1);
  });

  it('keeps the dialog open and sends nothing without name and mobile', async () => {
    const { form, editor } = mountForm();
    editor.open();
    await flushPromises();
    await ok();
    expect(api.saveMember).not.toHaveBeenCalled();
    expect(document.body.textContent).toContain('请输入会员姓名');
    expect(document.body.textContent).toContain('请输入会员手机号');
    expect(modalShown()).toBe(true);
    expect(form.emitted('saved')).toBeUndefined();
  });

  it('refuses a name of blanks only', async () => {
    const { editor } = mountForm();
    editor.open();
    await flushPromises();
    await typeInto('member-form-name', '   ');
    await typeInto('member-form-mobile', '13700000000');
    await ok();
    expect(api.saveMember).not.toHaveBeenCalled();
    expect(document.body.textContent).toContain('请输入会员姓名');
  });

  it('saves a new member, says "操作成功" and tells the owner to reload', async () => {
    const { form, editor } = mountForm();
    editor.open();
    await flushPromises();
    await typeInto('member-form-name', '新会员');
    await typeInto('member-form-mobile', '13700000000');
    await ok();
    expect(api.saveMember).toHaveBeenCalledWith({
      name: '新会员',
      mobile: '13700000000',
      avatar: '',
      gender: '1',
      number: '',
      birthday: '',
      remark: '',
    });
    expect(Message.success).toHaveBeenCalledWith('操作成功');
    expect(form.emitted('saved')).toHaveLength(1);
  });

  it('edits a member as "编辑会员" and sends its id', async () => {
    const { editor } = mountForm();
    editor.open(member);
    await flushPromises();
    expect(title()).toBe('编辑会员');
    expect(input('member-form-name').value).toBe('张三');
    expect(input('member-form-number').value).toBe('A1001');
    await ok();
    expect(vi.mocked(api.saveMember).mock.calls[0][0]).toMatchObject({
      id: 42,
      gender: '2',
      grade_id: 3,
    });
  });

  it('keeps the dialog open when the back end refuses the save', async () => {
    vi.mocked(api.saveMember).mockRejectedValue(new Error('该手机号已是本品牌的会员'));
    const { form, editor } = mountForm();
    editor.open(member);
    await flushPromises();
    await ok();
    expect(form.emitted('saved')).toBeUndefined();
    expect(Message.success).not.toHaveBeenCalled();
    expect(input('member-form-name').value).toBe('张三');
  });

  it('resets every field, gender back to "1", when closed', async () => {
    const { editor } = mountForm();
    editor.open(member);
    await flushPromises();
    await typeInto('member-form-remark', '改过');
    await cancel();
    await vi.waitFor(() => expect(input('member-form-name').value).toBe(''));
    expect(input('member-form-remark').value).toBe('');
    editor.open();
    await flushPromises();
    expect(input('member-form-name').value).toBe('');
    expect(input('member-form-number').value).toBe('');
    expect(document.body.querySelector('.arco-radio-checked')?.textContent?.trim()).toBe('男');
  });
});
