import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { Message } from '@arco-design/web-vue';
import type { ImportResult } from '@/api/member';
import { failureLines, isXlsxName, resultStyle, resultText } from '@/setting/data/memberImport';
import { stubMatchMedia } from './matchMedia';

vi.mock('@/api/member', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/member')>()),
  importMembers: vi.fn(),
  fetchImportTemplate: vi.fn(),
}));

const api = await import('@/api/member');
const { fetchImportTemplate, importResultOf, importTemplateUrl } =
  await vi.importActual<typeof import('@/api/member')>('@/api/member');
const { default: MemberImport } = await import('@/setting/data/MemberImport.vue');

beforeAll(stubMatchMedia);

const mixed: ImportResult = {
  total: 3,
  created: 2,
  skipped: 1,
  failed: 0,
  failures: [{ row: 4, reason: '手机号已存在，跳过' }],
};

describe('import rules of the screen', () => {
  it.each([
    ['会员.xlsx', true],
    ['会员.XLSX', true],
    ['a.XlSx', true],
    ['会员.xls', false],
    ['会员.xlsx.csv', false],
    ['xlsx', false],
    ['', false],
    [undefined, false],
  ])('file name %j is an .xlsx: %s', (name, ok) => {
    expect(isXlsxName(name)).toBe(ok);
  });

  it('words the result bar and one line per failure', () => {
    expect(resultText(mixed)).toBe('共 3 行，成功 2 行，跳过 1 行，失败 0 行。');
    expect(failureLines(mixed)).toEqual(['第 4 行：手机号已存在，跳过']);
  });

  it.each([
    [{ total: 2, created: 2, skipped: 0, failed: 0 }, 'success'],
    [{ total: 3, created: 2, skipped: 1, failed: 0 }, 'warning'],
    [{ total: 3, created: 2, skipped: 0, failed: 1 }, 'warning'],
    [{ total: 0, created: 0, skipped: 0, failed: 0 }, 'success'],
  ])('%j shows as %s', (counts, style) => {
    expect(resultStyle({ ...counts, failures: [] })).toBe(style);
  });

  it('reads missing counts as 0 and a missing failure list as empty', () => {
    expect(importResultOf({ total: 1, created: 1 })).toEqual({
      total: 1,
      created: 1,
      skipped: 0,
      failed: 0,
      failures: [],
    });
    expect(importResultOf(null).total).toBe(0);
  });
});

describe('the template download', () => {
  afterEach(() => localStorage.clear());

  it.each([
    ['https://api.shop.example/', 'https://api.shop.example/api/store/member/import/template'],
    ['https://api.shop.example', 'https://api.shop.example/api/store/member/import/template'],
    ['', '/api/store/member/import/template'],
  ])('base %j gives %s', (base, url) => {
    expect(importTemplateUrl(base)).toBe(url);
  });

  it('sends the bearer token when logged in, and no header otherwise', async () => {
    const fetcher = vi.fn(async () => new Response('xlsx', { status: 200 }));
    localStorage.setItem('token', 'tok-1');
    await fetchImportTemplate('http://h/', fetcher as unknown as typeof fetch);
    expect(fetcher).toHaveBeenLastCalledWith('http://h/api/store/member/import/template', {
      method: 'GET',
      headers: { Authorization: 'Bearer tok-1' },
    });
    localStorage.removeItem('token');
    await fetchImportTemplate('http://h', fetcher as unknown as typeof fetch);
    expect(fetcher).toHaveBeenLastCalledWith('http://h/api/store/member/import/template', {
      method: 'GET',
      headers: {},
    });
  });

  it('fails on a status other than success', async () => {
    const fetcher = vi.fn(async () => new Response('{}', { status: 401 }));
    await expect(fetchImportTemplate('', fetcher as unknown as typeof fetch)).rejects.toThrow();
  });
});

describe('the member import sub-tab', () => {
  let wrapper: VueWrapper | undefined;
  let saved: { name: string; href: string }[];

  beforeEach(() => {
    vi.mocked(api.importMembers).mockReset().mockResolvedValue(mixed);
    vi.mocked(api.fetchImportTemplate)
      .mockReset()
      .mockResolvedValue(new Blob(['PK'], { type: 'application/octet-stream' }));
    for (const kind of ['success', 'warning', 'error'] as const) {
      vi.spyOn(Message, kind).mockReturnValue({ close: vi.fn() });
    }
    saved = [];
    URL.createObjectURL = vi.fn(() => 'blob:template');
    URL.revokeObjectURL = vi.fn();
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      saved.push({ name: this.download, href: this.href });
    });
  });

  afterEach(() => {
    wrapper?.unmount();
    wrapper = undefined;
    document.body.innerHTML = '';
  });

  async function mountTab() {
    wrapper = mount(MemberImport, { attachTo: document.body });
    await flushPromises();
    return wrapper;
  }

  async function choose(...names: string[]) {
    const input = wrapper!.get<HTMLInputElement>('input[type="file"]').element;
    const files = names.map((name) => new File(['PK'], name));
    Object.defineProperty(input, 'files', { value: files, configurable: true });
    input.dispatchEvent(new Event('change'));
    await flushPromises();
  }

  // The alert's root: in these tests its transition is a stub that takes the attributes.
  const resultBar = () =>
    wrapper!.get(
      '[data-testid="member-import-result"] .arco-alert, .arco-alert[data-testid="member-import-result"]',
    );
  const startButton = () => wrapper!.get('[data-testid="member-import-start"]');
  const listed = () =>
    wrapper!.findAll('[data-testid="member-import-chosen"]').map((el) => el.text().trim());

  it('shows the note, the hint and the nine column rules', async () => {
    await mountTab();
    const text = wrapper!.text();
    expect(text).toContain(
      '请下载固定模板填写后上传；手机号必填并作为去重依据，已存在的手机号或卡号会跳过，不会覆盖原有会员。',
    );
    expect(text).toContain('仅支持 .xlsx，单次最多 5000 行，请勿修改表头。');
    expect(text).toContain('选填，格式「洗车:3;打蜡:2」，项目需与门店商品名称一致，多个用分号隔开');
    expect(wrapper!.findAll('.arco-descriptions-item-label').map((el) => el.text())).toEqual([
      '姓名',
      '手机号',
      '性别',
      '会员卡号/车牌号',
      '等级',
      '生日',
      '余额',
      '次卡项目及次数',
      '备注',
    ]);
  });

  it('refuses a .xls file before any upload and keeps no choice', async () => {
    await mountTab();
    await choose('会员.xls');
    expect(Message.warning).toHaveBeenCalledWith('仅支持 .xlsx 文件，请下载固定模板填写');
    expect(listed()).toEqual([]);
    expect(startButton().attributes('disabled')).toBeDefined();
    expect(api.importMembers).not.toHaveBeenCalled();
  });

  it('takes one .xlsx file, refuses a second one until it is removed', async () => {
    await mountTab();
    await choose('会员.XLSX');
    expect(listed()).toEqual(['会员.XLSX']);
    expect(startButton().attributes('disabled')).toBeUndefined();
    await choose('另一个.xlsx');
    expect(Message.warning).toHaveBeenCalledWith('只能选择一个文件，请先移除已选择的文件');
    expect(listed()).toEqual(['会员.XLSX']);
    await wrapper!.get('[data-testid="member-import-remove"]').trigger('click');
    expect(listed()).toEqual([]);
    expect(startButton().attributes('disabled')).toBeDefined();
    await choose('另一个.xlsx');
    expect(listed()).toEqual(['另一个.xlsx']);
  });

  it('imports the file and shows the counts in the warning style with the failure lines', async () => {
    await mountTab();
    await choose('会员.xlsx');
    await startButton().trigger('click');
    await flushPromises();
    expect(vi.mocked(api.importMembers).mock.calls[0][0].name).toBe('会员.xlsx');
    expect(Message.success).toHaveBeenCalledWith('导入完成，成功 2 行');
    const bar = resultBar();
    expect(bar.classes()).toContain('arco-alert-warning');
    expect(bar.text()).toContain('共 3 行，成功 2 行，跳过 1 行，失败 0 行。');
    expect(
      wrapper!.findAll('[data-testid="member-import-failure"]').map((el) => el.text()),
    ).toEqual(['第 4 行：手机号已存在，跳过']);
  });

  it('shows the success style when every row was created', async () => {
    vi.mocked(api.importMembers).mockResolvedValue({
      total: 2,
      created: 2,
      skipped: 0,
      failed: 0,
      failures: [],
    });
    await mountTab();
    await choose('会员.xlsx');
    await startButton().trigger('click');
    await flushPromises();
    expect(resultBar().classes()).toContain('arco-alert-success');
  });

  it('shows the spinner while importing and ignores a second press', async () => {
    let finish: (value: unknown) => void = () => undefined;
    vi.mocked(api.importMembers).mockReturnValue(
      new Promise((resolve) => {
        finish = resolve as (value: unknown) => void;
      }) as ReturnType<typeof api.importMembers>,
    );
    await mountTab();
    await choose('会员.xlsx');
    await startButton().trigger('click');
    await flushPromises();
    expect(wrapper!.text()).toContain('正在导入，请稍候…');
    expect(startButton().attributes('disabled')).toBeDefined();
    (
      wrapper!.vm as unknown as { $: { setupState: { start(): Promise<void> } } }
    ).$.setupState.start();
    await flushPromises();
    expect(api.importMembers).toHaveBeenCalledTimes(1);
    finish(mixed);
    await flushPromises();
    expect(wrapper!.text()).not.toContain('正在导入，请稍候…');
  });

  it('says so when the import fails', async () => {
    vi.mocked(api.importMembers).mockRejectedValue(new Error('表头与模板不一致'));
    await mountTab();
    await choose('会员.xlsx');
    await startButton().trigger('click');
    await flushPromises();
    expect(Message.error).toHaveBeenCalledWith('导入失败，请检查文件格式或稍后重试');
    expect(wrapper!.find('[data-testid="member-import-result"]').exists()).toBe(false);
  });

  it('asks for a file when there is none', async () => {
    await mountTab();
    (
      wrapper!.vm as unknown as { $: { setupState: { start(): Promise<void> } } }
    ).$.setupState.start();
    await flushPromises();
    expect(Message.warning).toHaveBeenCalledWith('请先选择填写好的 Excel 文件');
    expect(api.importMembers).not.toHaveBeenCalled();
  });

  it('saves the template as "会员导入模板.xlsx", or says the download failed', async () => {
    await mountTab();
    await wrapper!.get('[data-testid="member-import-template"]').trigger('click');
    await flushPromises();
    expect(saved).toEqual([{ name: '会员导入模板.xlsx', href: 'blob:template' }]);
    expect(Message.success).toHaveBeenCalledWith('模板已下载');

    vi.mocked(api.fetchImportTemplate).mockRejectedValue(new Error('HTTP 401'));
    await wrapper!.get('[data-testid="member-import-template"]').trigger('click');
    await flushPromises();
    expect(Message.error).toHaveBeenCalledWith('模板下载失败，请检查登录状态后重试');
    expect(saved).toHaveLength(1);
  });
});
