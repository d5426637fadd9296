import { ref } from 'vue';
import { getStaffList, type Staff } from '@/api/staff';

/**
 * One page of the staff list with the name filter. The name in the field applies when the
 * search runs; an answer that arrives after a newer request is dropped.
 */
export function useStaffList(pageSize: number) {
  const rows = ref<Staff[]>([]);
  const total = ref(0);
  const page = ref(1);
  const loading = ref(false);
  /** The search field. */
  const name = ref('');
  let appliedName = '';
  let latest = 0;

  async function load(target: number = page.value): Promise<void> {
    page.value = target;
    const ticket = ++latest;
    loading.value = true;
    try {
      const res = await getStaffList({
        page: page.value,
        pageSize,
        ...(appliedName ? { name: appliedName } : {}),
      });
      if (ticket !== latest) return;
      rows.value = Array.isArray(res.data?.list) ? res.data.list : [];
      total.value = Number(res.data?.total) || 0;
    } catch {
      // The client has shown the message.
    } finally {
      if (ticket === latest) loading.value = false;
    }
  }

  /** "查询": page 1 with the name in the field. */
  function search(): Promise<void> {
    appliedName = name.value.trim();
    return load(1);
  }

  return { rows, total, page, loading, name, load, search };
}
