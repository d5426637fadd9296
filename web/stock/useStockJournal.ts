import { getStockHistory, type StockMovement } from '@/api/stock';
import { usePagedList } from '@/composables/usePagedList';

export interface JournalFilters {
  /** "" every movement, "in" or "out". */
  type: '' | 'in' | 'out';
  words: string;
  product_id: number | undefined;
}

/**
 * The movement journal, 10 a page: of one product (`product_id`) or of the products whose
 * name or barcode holds `words`; the tabs choose the direction and go to page 1.
 */
export function useStockJournal() {
  const list = usePagedList<StockMovement, JournalFilters>({
    fetch: getStockHistory as never,
    pageSize: 10,
    filters: () => ({ type: '', words: '', product_id: undefined }),
    query: (filters) => {
      const query: Record<string, unknown> = { type: filters.type };
      if (filters.product_id) query.product_id = filters.product_id;
      else if (filters.words.trim()) query.words = filters.words.trim();
      return query;
    },
  });
  return {
    list,
    /** A tab: that direction from page 1. */
    chooseType: (type: JournalFilters['type']) => list.applyFilters({ type }),
  };
}
