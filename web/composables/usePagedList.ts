import { reactive, ref, shallowRef, type Ref } from 'vue';
import type { PageQuery, Paged } from '@/api/types';
import { runAction } from './runAction';

export interface PagedListOptions<Row, Filters extends object> {
  /** The API function of the list, answering normalised data. */
  fetch: (query: PageQuery & Record<string, unknown>) => Promise<Paged<Row>>;
  /** Rows a page; the page-size chooser changes it. */
  pageSize: number;
  /** The filter fields of the toolbar and their starting values. */
  filters?: () => Filters;
  /**
   * The query keys of the applied filters (default: every filter as it is). Read at every
   * load, so a value it takes from elsewhere (a prop) counts at once.
   */
  query?: (applied: Filters) => Record<string, unknown>;
}

export interface RowActionOptions {
  /** The message of success; "操作成功" unless said. */
  message?: string;
}

/**
 * One page of a list with its toolbar filters. The filter fields apply when `search()` runs
 * (or `applyFilters()` sets some at once); the newest request wins, an older answer is dropped;
 * a failed request keeps the rows shown (the client has shown the message).
 *
 * A row action that removes a row (delete, restore from a bin, …) reloads the page it was on,
 * or the page before when it took the last row of a page after the first. A save reloads
 * page 1 for a new record and the page shown for an edit.
 */
export function usePagedList<Row, Filters extends object = Record<string, never>>(
  options: PagedListOptions<Row, Filters>,
) {
  const initial = options.filters ?? (() => ({}) as Filters);
  const rows = shallowRef<Row[]>([]);
  const total = ref(0);
  const page = ref(1);
  const pageSize = ref(options.pageSize);
  const loading = ref(false);
  /** The filter fields as the toolbar shows them. */
  const filters = reactive(initial()) as Filters;
  /** The filters of the rows shown. */
  const applied = ref(initial()) as Ref<Filters>;
  let latest = 0;

  function query(): PageQuery & Record<string, unknown> {
    const keys = options.query
      ? options.query(applied.value)
      : (applied.value as Record<string, unknown>);
    return { page: page.value, pageSize: pageSize.value, ...keys };
  }

  /** Page `target` (default the current one) with the applied filters. */
  async function load(target: number = page.value): Promise<void> {
    page.value = target;
    const ticket = ++latest;
    loading.value = true;
    try {
      const answer = await options.fetch(query());
      if (ticket !== latest) return;
      rows.value = answer.list;
      total.value = answer.total;
    } catch {
      // The client has shown the message; the rows stay.
    } finally {
      if (ticket === latest) loading.value = false;
    }
  }

  /** "查询": page 1 with the filter fields as they are now. */
  function search(): Promise<void> {
    applied.value = { ...filters };
    return load(1);
  }

  /** Sets some filters in the fields and applies them all from page 1 (a tab, a mode). */
  function applyFilters(patch: Partial<Filters>): Promise<void> {
    Object.assign(filters, patch);
    return search();
  }

  /** Every filter back to its starting value, page 1, without loading. */
  function resetFilters(): void {
    Object.assign(filters, initial());
    applied.value = initial();
    page.value = 1;
  }

  function changePageSize(size: number): Promise<void> {
    pageSize.value = size;
    return load(1);
  }

  /** The page to show after `removed` rows left the page shown. */
  function pageAfterRemoving(removed: number): number {
    const emptied = rows.value.length <= removed;
    return emptied && page.value > 1 ? page.value - 1 : page.value;
  }

  /**
   * Runs `action` on a row that leaves the list when it succeeds (delete, restore from the
   * bin): on success says so and reloads by the rule above. False when it failed.
   */
  async function removeRow(
    action: () => Promise<unknown>,
    { message = '操作成功' }: RowActionOptions = {},
  ): Promise<boolean> {
    if (!(await runAction(action, message))) return false;
    void load(pageAfterRemoving(1));
    return true;
  }

  /**
   * After a form saved a record: page 1 for a new record (lists show the newest first), the
   * page shown for an edit.
   */
  function reloadAfterSave(created = true): Promise<void> {
    return load(created ? 1 : page.value);
  }

  return {
    rows,
    total,
    page,
    pageSize,
    loading,
    filters,
    applied,
    load,
    search,
    applyFilters,
    resetFilters,
    changePageSize,
    removeRow,
    reloadAfterSave,
  };
}

export type PagedList<Row, Filters extends object = Record<string, never>> = ReturnType<
  typeof usePagedList<Row, Filters>
>;
