import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Message } from '@arco-design/web-vue';
import type { Paged } from '@/api/types';
import { usePagedList } from '@/composables/usePagedList';
import { useWholeList } from '@/composables/useWholeList';

interface Row {
  id: number;
}

/** A back end of `count` rows; `answer` resolves the calls in any order the test wants. */
function fakeList(count: number) {
  const rows = Array.from({ length: count }, (_, i) => ({ id: i + 1 }));
  const pending: { query: Record<string, unknown>; resolve: () => void; fail: () => void }[] = [];
  const fetch = vi.fn(
    (query: Record<string, unknown>) =>
      new Promise<Paged<Row>>((resolve, reject) => {
        const size = Number(query.pageSize);
        const start = (Number(query.page) - 1) * size;
        pending.push({
          query,
          resolve: () => resolve({ list: rows.slice(start, start + size), total: rows.length }),
          fail: () => reject(new Error('Request Error')),
        });
      }),
  );
  return {
    rows,
    fetch,
    pending,
    /** Answers every request still open, oldest first. */
    async settle() {
      while (pending.length) pending.shift()!.resolve();
      await Promise.resolve();
      await new Promise((r) => setTimeout(r, 0));
    },
  };
}

beforeEach(() => {
  vi.spyOn(Message, 'success').mockReturnValue({ close: vi.fn() });
});

afterEach(() => vi.restoreAllMocks());

describe('usePagedList', () => {
  const setup = (count: number) => {
    const server = fakeList(count);
    const list = usePagedList({
      fetch: server.fetch,
      pageSize: 10,
      filters: () => ({ words: '', kind: 0 }),
      query: (f) => ({ kind: f.kind, ...(f.words.trim() ? { words: f.words.trim() } : {}) }),
    });
    return { server, list };
  };

  it('loads a page with the applied filters, and applies the fields only on search', async () => {
    const { server, list } = setup(25);
    void list.load(3);
    await server.settle();
    expect(server.fetch).toHaveBeenLastCalledWith({ page: 3, pageSize: 10, kind: 0 });
    expect(list.rows.value.map((r) => r.id)).toEqual([21, 22, 23, 24, 25]);
    expect(list.total.value).toBe(25);

    list.filters.words = ' 洗 ';
    void list.load(2);
    await server.settle();
    expect(server.fetch).toHaveBeenLastCalledWith({ page: 2, pageSize: 10, kind: 0 });

    void list.search();
    await server.settle();
    expect(server.fetch).toHaveBeenLastCalledWith({ page: 1, pageSize: 10, kind: 0, words: '洗' });

    void list.applyFilters({ kind: 2, words: '' });
    await server.settle();
    expect(server.fetch).toHaveBeenLastCalledWith({ page: 1, pageSize: 10, kind: 2 });
    expect(list.applied.value).toEqual({ words: '', kind: 2 });

    list.resetFilters();
    expect(list.filters).toEqual({ words: '', kind: 0 });
    expect(list.page.value).toBe(1);
  });

  it('keeps only the newest answer, and the rows shown when a load fails', async () => {
    const { server, list } = setup(25);
    void list.load(1);
    await server.settle();
    void list.load(2);
    void list.load(3);
    const [older, newer] = server.pending.splice(0);
    newer.resolve();
    await server.settle();
    older.resolve();
    await server.settle();
    expect(list.page.value).toBe(3);
    expect(list.rows.value[0].id).toBe(21);
    expect(list.loading.value).toBe(false);

    void list.load(1);
    server.pending.shift()!.fail();
    await server.settle();
    expect(list.rows.value[0].id).toBe(21);
    expect(list.loading.value).toBe(false);
  });

  it('changes the page size from page 1', async () => {
    const { server, list } = setup(25);
    void list.load(3);
    await server.settle();
    void list.changePageSize(20);
    await server.settle();
    expect(server.fetch).toHaveBeenLastCalledWith({ page: 1, pageSize: 20, kind: 0 });
  });

  it.each([
    { name: 'a full page reloads itself', rows: 25, page: 2, reloads: 2 },
    { name: 'the last row of page 1 reloads page 1', rows: 1, page: 1, reloads: 1 },
    { name: 'the last row of a later page goes back a page', rows: 21, page: 3, reloads: 2 },
    { name: 'a later page with rows left reloads itself', rows: 22, page: 3, reloads: 3 },
  ])('removing a row: $name', async ({ rows, page, reloads }) => {
    const { server, list } = setup(rows);
    void list.load(page);
    await server.settle();
    const action = vi.fn(async () => {
      server.rows.splice(server.rows.length - 1, 1);
    });
    const done = list.removeRow(action);
    expect(await done).toBe(true);
    await server.settle();
    expect(action).toHaveBeenCalledTimes(1);
    expect(Message.success).toHaveBeenCalledWith('操作成功');
    expect(server.fetch).toHaveBeenLastCalledWith(expect.objectContaining({ page: reloads }));
  });

  it('a refused removal says nothing and reloads nothing', async () => {
    const { server, list } = setup(5);
    void list.load(1);
    await server.settle();
    const calls = server.fetch.mock.calls.length;
    expect(await list.removeRow(() => Promise.reject(new Error('不存在')))).toBe(false);
    expect(Message.success).not.toHaveBeenCalled();
    expect(server.fetch.mock.calls.length).toBe(calls);
  });

  it('says the message given for the action', async () => {
    const { server, list } = setup(5);
    void list.load(1);
    await server.settle();
    await list.removeRow(async () => undefined, { message: '会员已恢复' });
    expect(Message.success).toHaveBeenCalledWith('会员已恢复');
  });

  it('reloads page 1 after a new record is saved, the page shown after an edit', async () => {
    const { server, list } = setup(25);
    void list.load(2);
    await server.settle();
    void list.reloadAfterSave(false);
    await server.settle();
    expect(server.fetch).toHaveBeenLastCalledWith(expect.objectContaining({ page: 2 }));
    void list.reloadAfterSave(true);
    await server.settle();
    expect(server.fetch).toHaveBeenLastCalledWith(expect.objectContaining({ page: 1 }));
  });
});

describe('useWholeList', () => {
  it('reads once for any number of ensure calls, again on load', async () => {
    const fetch = vi.fn(async () => [{ id: 1 }]);
    const list = useWholeList(fetch);
    await Promise.all([list.ensure(), list.ensure()]);
    await list.ensure();
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(list.rows.value).toEqual([{ id: 1 }]);
    await list.load();
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it('keeps the rows when a read fails and lets ensure try again', async () => {
    const fetch = vi
      .fn<() => Promise<Row[]>>()
      .mockResolvedValueOnce([{ id: 1 }])
      .mockRejectedValueOnce(new Error('Request Error'))
      .mockRejectedValueOnce(new Error('Request Error'))
      .mockResolvedValueOnce([{ id: 2 }]);
    const list = useWholeList(fetch);
    await list.load();
    await list.load();
    expect(list.rows.value).toEqual([{ id: 1 }]);
    expect(list.loading.value).toBe(false);

    const fresh = useWholeList(fetch);
    await fresh.ensure();
    expect(fresh.rows.value).toEqual([]);
    await fresh.ensure();
    expect(fresh.rows.value).toEqual([{ id: 2 }]);
  });
});
