import { ref, shallowRef } from 'vue';

/**
 * A whole list read at once (categories, grades, choices of a select): `load()` reads it
 * again, `ensure()` only the first time. A failed read keeps the rows shown (the client has
 * shown the message) and lets `ensure()` try again.
 */
export function useWholeList<Row>(fetch: () => Promise<Row[]>) {
  const rows = shallowRef<Row[]>([]);
  const loading = ref(false);
  let loaded = false;
  let latest = 0;
  let pending: Promise<void> | undefined;

  async function load(): Promise<void> {
    const ticket = ++latest;
    loading.value = true;
    try {
      const list = await fetch();
      if (ticket !== latest) return;
      rows.value = list;
      loaded = true;
    } catch {
      // The client has shown the message; the last rows stay.
    } finally {
      if (ticket === latest) loading.value = false;
    }
  }

  /** Loads the list the first time it is needed. */
  function ensure(): Promise<void> {
    if (loaded) return Promise.resolve();
    pending ??= load().finally(() => (pending = undefined));
    return pending;
  }

  return { rows, loading, load, ensure };
}
