import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Message } from '@arco-design/web-vue';
import { useFormDialog } from '@/composables/useFormDialog';

interface Form {
  id?: number;
  name: string;
  tags: string[];
}

interface Record {
  id: number;
  name: string;
}

const blank = (): Form => ({ id: undefined, name: '', tags: [] });

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  vi.spyOn(Message, 'success').mockReturnValue({ close: vi.fn() });
});

afterEach(() => vi.restoreAllMocks());

describe('useFormDialog', () => {
  it('opens blank or from a record, and a reopening starts from scratch', async () => {
    const dialog = useFormDialog<Form, Record>({
      blank,
      fromRecord: (r) => ({ id: r.id, name: r.name, tags: [] }),
      save: vi.fn(),
    });
    await dialog.open({ id: 3, name: '金卡' });
    expect(dialog.visible.value).toBe(true);
    expect(dialog.isNew.value).toBe(false);
    expect(dialog.form).toEqual({ id: 3, name: '金卡', tags: [] });
    dialog.form.tags.push('x');
    await dialog.open();
    expect(dialog.isNew.value).toBe(true);
    expect(dialog.form).toEqual(blank());
  });

  it('saves, says "操作成功" and tells whether the record is new', async () => {
    const save = vi.fn(async () => ({ id: 1 }));
    const onSaved = vi.fn();
    const dialog = useFormDialog<Form, Record>({
      blank,
      fromRecord: (r) => ({ ...blank(), ...r }),
      save,
      onSaved,
    });
    await dialog.open();
    dialog.form.name = '新';
    expect(await dialog.submit()).toBe(true);
    expect(save).toHaveBeenLastCalledWith({ id: undefined, name: '新', tags: [] });
    expect(Message.success).toHaveBeenCalledWith('操作成功');
    await dialog.open({ id: 4, name: '旧' });
    expect(await dialog.submit()).toBe(true);
    expect(onSaved.mock.calls.map(([created]) => created)).toEqual([true, false]);
  });

  it('keeps the dialog and the form when the save is refused', async () => {
    const onSaved = vi.fn();
    const dialog = useFormDialog<Form, Record>({
      blank,
      save: () => Promise.reject(new Error('名称已存在')),
      onSaved,
    });
    await dialog.open();
    dialog.form.name = '重名';
    expect(await dialog.submit()).toBe(false);
    expect(dialog.visible.value).toBe(true);
    expect(dialog.form.name).toBe('重名');
    expect(dialog.saving.value).toBe(false);
    expect(onSaved).not.toHaveBeenCalled();
    expect(Message.success).not.toHaveBeenCalled();
  });

  it('sends one save for a double press', async () => {
    const answer = deferred<void>();
    const save = vi.fn(() => answer.promise);
    const dialog = useFormDialog<Form, Record>({ blank, save });
    await dialog.open();
    const first = dialog.submit();
    await flush();
    expect(await dialog.submit()).toBe(false);
    answer.resolve();
    expect(await first).toBe(true);
    expect(save).toHaveBeenCalledTimes(1);
  });

  it('fills the form from the detail, and refuses to save before it has come', async () => {
    const detail = deferred<Partial<Form>>();
    const save = vi.fn();
    const dialog = useFormDialog<Form, number>({
      blank,
      fromRecord: (id) => ({ ...blank(), id }),
      fetch: () => detail.promise,
      save,
    });
    const opened = dialog.open(8);
    expect(dialog.form.id).toBe(8);
    expect(dialog.loading.value).toBe(true);
    expect(await dialog.submit()).toBe(false);
    detail.resolve({ name: '洗发水', tags: ['a'] });
    await opened;
    expect(dialog.form).toEqual({ id: 8, name: '洗发水', tags: ['a'] });
    expect(dialog.loading.value).toBe(false);
    expect(save).not.toHaveBeenCalled();
  });

  it('closes when the detail cannot be read', async () => {
    const dialog = useFormDialog<Form, number>({
      blank,
      fetch: () => Promise.reject(new Error('商品不存在')),
      save: vi.fn(),
    });
    await dialog.open(8);
    expect(dialog.visible.value).toBe(false);
    expect(dialog.loading.value).toBe(false);
  });

  it.each([
    { name: 'closed', between: (d: ReturnType<typeof useFormDialog<Form, number>>) => d.close() },
    {
      name: 'opened on another record',
      between: (d: ReturnType<typeof useFormDialog<Form, number>>) => void d.open(),
    },
  ])('drops a late detail when the dialog was $name meanwhile', async ({ between }) => {
    const late = deferred<Partial<Form>>();
    const dialog = useFormDialog<Form, number>({
      blank,
      fetch: vi
        .fn<(id: number) => Promise<Partial<Form>>>()
        .mockReturnValueOnce(late.promise)
        .mockRejectedValue(new Error('x')),
      save: vi.fn(),
    });
    const first = dialog.open(8);
    between(dialog);
    const visible = dialog.visible.value;
    late.resolve({ name: '旧的' });
    await first;
    expect(dialog.form.name).toBe('');
    expect(dialog.visible.value).toBe(visible);
    expect(dialog.loading.value).toBe(false);
  });
});
