import { ref } from 'vue';
import { getMemberList, type Member, type MemberListQuery } from '@/api/member';

export const MEMBER_PAGE_SIZE = 10;

/**
 * One page of members, live or in the recycle bin, with the search words. The words in the
 * field apply when the search runs; an answer that arrives after a newer request is dropped
 * and a failed request keeps the rows shown.
 */
export function useMemberList() {
  const rows = ref<Member[]>([]);
  const total = ref(0);
  const page = ref(1);
  const pageSize = ref(MEMBER_PAGE_SIZE);
  const loading = ref(false);
  const words = ref('');
  const trashed = ref(false);
  let appliedWords = '';
  let latest = 0;

  function query(): MemberListQuery {
    return {
      page: page.value,
      pageSize: pageSize.value,
      words: appliedWords,
      created_at: [],
      trashed: trashed.value ? 1 : 0,
    };
  }

  async function load(target: number = page.value): Promise<void> {
    page.value = target;
    const ticket = ++latest;
    loading.value = true;
    try {
      const res = await getMemberList(query());
      if (ticket !== latest) return;
      rows.value = Array.isArray(res.data?.list) ? res.data.list : [];
      total.value = Number(res.data?.total) || 0;
    } catch {
      // The client has shown the message; the rows stay.
    } finally {
      if (ticket === latest) loading.value = false;
    }
  }

  /** "查询": page 1 with the words in the field. */
  function search(): Promise<void> {
    appliedWords = words.value.trim();
    return load(1);
  }

  function changePageSize(size: number): Promise<void> {
    pageSize.value = size;
    return load(1);
  }

  /** "回收站" / "返回列表": the other mode, without search words, from page 1. */
  function setTrashed(value: boolean): Promise<void> {
    trashed.value = value;
    words.value = '';
    appliedWords = '';
    return load(1);
  }

  return {
    rows,
    total,
    page,
    pageSize,
    loading,
    words,
    trashed,
    load,
    search,
    changePageSize,
    setTrashed,
  };
}
