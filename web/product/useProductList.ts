import { ref } from 'vue';
import {
  ALL_CATEGORIES,
  getProductList,
  type Product,
  type ProductListQuery,
  type ProductType,
} from '@/api/product';

export interface ProductListOptions {
  pageSize: number;
  /** The item kind to list; absent for products and services. */
  type?: () => ProductType | undefined;
}

/**
 * One page of the catalogue with the search words and the category filter. The words in the
 * field apply when the search runs; an answer that arrives after a newer request is dropped.
 */
export function useProductList(options: ProductListOptions) {
  const rows = ref<Product[]>([]);
  const total = ref(0);
  const page = ref(1);
  const loading = ref(false);
  /** The search field. */
  const words = ref('');
  /** `category_id` of the list: 0 every category, -1 the uncategorised items. */
  const categoryId = ref<number>(ALL_CATEGORIES);
  let appliedWords = '';
  let latest = 0;

  function query(): ProductListQuery {
    const q: ProductListQuery = {
      page: page.value,
      pageSize: options.pageSize,
      category_id: categoryId.value,
    };
    const type = options.type?.();
    if (type) q.type = type;
    if (appliedWords) q.words = appliedWords;
    return q;
  }

  async function load(target: number = page.value): Promise<void> {
    page.value = target;
    const ticket = ++latest;
    loading.value = true;
    try {
      const res = await getProductList(query());
      if (ticket !== latest) return;
      rows.value = Array.isArray(res.data?.list) ? res.data.list : [];
      total.value = Number(res.data?.total) || 0;
    } catch {
      // The client has shown the message.
    } finally {
      if (ticket === latest) loading.value = false;
    }
  }

  /** "查询": page 1 with the words in the field and the current category. */
  function search(): Promise<void> {
    appliedWords = words.value.trim();
    return load(1);
  }

  /** A category tab: page 1 of that category, without the search words. */
  function chooseCategory(id: number): Promise<void> {
    categoryId.value = id;
    words.value = '';
    appliedWords = '';
    return load(1);
  }

  /** Back to the first page with no words and every category. */
  function clearFilters(): void {
    words.value = '';
    appliedWords = '';
    categoryId.value = ALL_CATEGORIES;
    page.value = 1;
  }

  return {
    rows,
    total,
    page,
    loading,
    words,
    categoryId,
    load,
    search,
    chooseCategory,
    clearFilters,
  };
}
