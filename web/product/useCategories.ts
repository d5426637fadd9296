import { ref } from 'vue';
import { getCategoryList, type Category } from '@/api/product';

/** The store's product categories, smaller `sort` first as the back end returns them. */
export function useCategories() {
  const categories = ref<Category[]>([]);
  const loading = ref(false);
  let loaded = false;

  async function load(): Promise<void> {
    loading.value = true;
    try {
      const res = await getCategoryList();
      categories.value = Array.isArray(res.data) ? res.data : [];
      loaded = true;
    } catch {
      // The client has shown the message; the last list stays.
    } finally {
      loading.value = false;
    }
  }

  /** Loads the list the first time it is needed. */
  async function ensure(): Promise<void> {
    if (!loaded) await load();
  }

  return { categories, loading, load, ensure };
}
