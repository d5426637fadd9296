import { ref } from 'vue';
import { getCardList, type CardProduct, type CardType } from '@/api/card';

/**
 * One page of the card catalogue of one type (0 every type). An answer that arrives after a
 * newer request is dropped.
 */
export function useCardList(pageSize: number) {
  const rows = ref<CardProduct[]>([]);
  const total = ref(0);
  const page = ref(1);
  const loading = ref(false);
  const type = ref<CardType | 0>(0);
  let latest = 0;

  async function load(target: number = page.value): Promise<void> {
    page.value = target;
    const ticket = ++latest;
    loading.value = true;
    try {
      const res = await getCardList({ page: target, pageSize, type: type.value });
      if (ticket !== latest) return;
      rows.value = Array.isArray(res.data?.list) ? res.data.list : [];
      total.value = Number(res.data?.total) || 0;
    } catch {
      // The client has shown the message.
    } finally {
      if (ticket === latest) loading.value = false;
    }
  }

  /** A type tab: page 1 of that type. */
  function chooseType(value: CardType | 0): Promise<void> {
    type.value = value;
    return load(1);
  }

  return { rows, total, page, loading, type, load, chooseType };
}
