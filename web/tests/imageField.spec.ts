import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { Message } from '@arco-design/web-vue';

vi.stubEnv('VITE_STORAGE_BASE', 'https://img.example/');
vi.mock('@/api/common', () => ({ uploadFile: vi.fn() }));

const common = await import('@/api/common');
const { displayUrl, isImageUrl, toUrlList } = await import('@/components/image-field/imageUrl');
const { default: ImageField } = await import('@/components/image-field/ImageField.vue');

describe('reading the stored URLs', () => {
  it.each([
    ['/img/a.png', true],
    ['https://x.example/b.JPG', true],
    ['c.jpeg?x-oss-process=resize', true],
    ['d.Gif#top', true],
    ['e.bmp', true],
    ['f.webp', true],
    ['https://x.example/manual.pdf', false],
    ['https://x.example/png', false],
    ['archive.png.zip', false],
  ])('%s is a picture: %s', (url, picture) => {
    expect(isImageUrl(url)).toBe(picture);
  });

  it.each([
    ['/img/a.png', 'https://img.example', 'https://img.example/img/a.png'],
    ['/img/a.png', 'https://img.example///', 'https://img.example/img/a.png'],
    ['/img/a.png', '', '/img/a.png'],
    ['https://cdn.example/a.png', 'https://img.example', 'https://cdn.example/a.png'],
    ['//cdn.example/a.png', 'https://img.example', '//cdn.example/a.png'],
    ['blob:abc', 'https://img.example', 'blob:abc'],
  ])('%s with base %j shows as %s', (url, base, shown) => {
    expect(displayUrl(url, base)).toBe(shown);
  });

  it.each([
    [undefined, []],
    [null, []],
    ['', []],
    ['/a.png', ['/a.png']],
    [
      ['/a.png', '', '/b.png'],
      ['/a.png', '/b.png'],
    ],
  ])('%j reads as %j', (value, list) => {
    expect(toUrlList(value as string | string[] | null | undefined)).toEqual(list);
  });
});

describe('the image field', () => {
  let wrapper: VueWrapper | undefined;
  const loadingClose = vi.fn();

  beforeEach(() => {
    vi.spyOn(Message, 'warning').mockReturnValue({ close: vi.fn() });
    vi.spyOn(Message, 'clear').mockImplementation(() => undefined);
    vi.spyOn(Message, 'loading').mockReturnValue({ close: loadingClose });
    loadingClose.mockClear();
    let n = 0;
    vi.mocked(common.uploadFile)
      .mockReset()
      .mockImplementation(async (_file, _name, onProgress) => {
        onProgress?.(5);
        onProgress?.(100);
        n += 1;
        return `https://img.example/uploads/${n}.png`;
      });
  });

  afterEach(() => {
    wrapper?.unmount();
    wrapper = undefined;
    document.body.innerHTML = '';
  });

  function mountField(props: Record<string, unknown>) {
    wrapper = mount(ImageField, { props, attachTo: document.body });
    return wrapper;
  }

  const tiles = () => wrapper!.findAll('[data-testid="image-field-tile"]');
  const lastEmitted = () => wrapper!.emitted('update:modelValue')?.at(-1)?.[0];

  async function choose(files: File[]) {
    const input = wrapper!.get<HTMLInputElement>('[data-testid="image-field-input"]').element;
    Object.defineProperty(input, 'files', { value: files, configurable: true });
    input.dispatchEvent(new Event('change'));
    await flushPromises();
  }

  const png = (name: string) => new File([new Uint8Array(10)], name, { type: 'image/png' });

  it('shows stored paths from the storage base and hands them back unchanged', async () => {
    mountField({ modelValue: ['/img/a.png', 'https://cdn.example/b.jpg'] });
    const srcs = wrapper!.findAll('img').map((img) => img.attributes('src'));
    expect(srcs).toEqual(['https://img.example/img/a.png', 'https://cdn.example/b.jpg']);
    await tiles()[1].get('[data-testid="image-field-delete"]').trigger('click');
    expect(lastEmitted()).toEqual(['/img/a.png']);
  });

  it('shows other files as a "文件" tile that opens in a new window', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    mountField({ modelValue: ['/docs/price-list.pdf'] });
    expect(tiles()[0].text()).toContain('文件');
    expect(tiles()[0].find('[data-testid="image-field-preview"]').exists()).toBe(false);
    await tiles()[0].get('[data-testid="image-field-open"]').trigger('click');
    expect(open).toHaveBeenCalledWith(
      'https://img.example/docs/price-list.pdf',
      '_blank',
      'noopener',
    );
  });

  it('previews over the pictures only, starting at the one chosen', async () => {
    mountField({ modelValue: ['/a.png', '/manual.pdf', '/b.png', '/c.png'] });
    await tiles()[2].get('[data-testid="image-field-preview"]').trigger('click');
    await flushPromises();
    const shown = document.body.querySelector<HTMLImageElement>('.arco-image-preview-img');
    expect(shown?.getAttribute('src')).toBe('https://img.example/b.png');
  });

  it('uploads several files in order, appending their URLs', async () => {
    mountField({ modelValue: ['/a.png'], multiple: true });
    await choose([png('one.png'), png('two.png')]);
    expect(Message.clear).toHaveBeenCalled();
    expect(Message.loading).toHaveBeenCalledWith(
      expect.objectContaining({ content: '上传中...', duration: 0 }),
    );
    expect(loadingClose).toHaveBeenCalledTimes(1);
    expect(vi.mocked(common.uploadFile).mock.calls.map((call) => call[1])).toEqual([
      'one.png',
      'two.png',
    ]);
    const sent = vi.mocked(common.uploadFile).mock.calls[0][0] as File;
    expect(sent.name).toBe('one.png');
    expect(lastEmitted()).toEqual([
      '/a.png',
      'https://img.example/uploads/1.png',
      'https://img.example/uploads/2.png',
    ]);
  });

  it('names a file without a name "uploadimg"', async () => {
    mountField({ modelValue: [] });
    await choose([png('')]);
    expect(vi.mocked(common.uploadFile).mock.calls[0][1]).toBe('uploadimg');
  });

  it('shows the progress from 20 % while a file uploads', async () => {
    let finish: (value: string) => void = () => undefined;
    vi.mocked(common.uploadFile).mockImplementation((_file, _name, onProgress) => {
      onProgress?.(5);
      return new Promise((resolve) => {
        finish = resolve;
      });
    });
    mountField({ modelValue: [] });
    await choose([png('slow.png')]);
    expect(wrapper!.find('.arco-progress').text()).toContain('20%');
    finish('/uploads/slow.png');
    await flushPromises();
    expect(wrapper!.find('.arco-progress').exists()).toBe(false);
    expect(lastEmitted()).toEqual(['/uploads/slow.png']);
  });

  it.each([
    { limit: 3, value: ['/a.png', '/b.png'], files: 2 },
    { limit: 1, value: '', files: 2 },
  ])(
    'refuses $files files over the limit $limit with "超出文件数量限制"',
    async ({ limit, value, files }) => {
      mountField({ modelValue: value, limit, multiple: true });
      await choose(Array.from({ length: files }, (_, i) => png(`${i}.png`)));
      expect(Message.warning).toHaveBeenCalledWith('超出文件数量限制');
      expect(common.uploadFile).not.toHaveBeenCalled();
    },
  );

  it('with limit 1 holds one URL and a new upload replaces it', async () => {
    mountField({ modelValue: '/old.png', limit: 1 });
    expect(tiles()).toHaveLength(1);
    await choose([png('new.png')]);
    expect(lastEmitted()).toBe('https://img.example/uploads/1.png');
    await tiles()[0].get('[data-testid="image-field-delete"]').trigger('click');
    expect(lastEmitted()).toBe('');
  });

  it('keeps what was uploaded before a failure', async () => {
    vi.mocked(common.uploadFile)
      .mockResolvedValueOnce('/uploads/ok.png')
      .mockRejectedValueOnce(new Error('文件过大'));
    mountField({ modelValue: [], multiple: true });
    await choose([png('ok.png'), png('big.png'), png('never.png')]);
    expect(common.uploadFile).toHaveBeenCalledTimes(2);
    expect(lastEmitted()).toEqual(['/uploads/ok.png']);
    expect(loadingClose).toHaveBeenCalledTimes(1);
  });

  it('hides the add tile and the delete actions when disabled', () => {
    mountField({ modelValue: ['/a.png'], disabled: true });
    expect(wrapper!.find('[data-testid="image-field-add"]').exists()).toBe(false);
    expect(wrapper!.find('[data-testid="image-field-delete"]').exists()).toBe(false);
    expect(wrapper!.find('[data-testid="image-field-preview"]').exists()).toBe(true);
  });
});
