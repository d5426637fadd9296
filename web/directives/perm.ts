import {
  watch,
  type Directive,
  type DirectiveBinding,
  type VNode,
  type WatchStopHandle,
} from 'vue';
import { useUserStore } from '@/store/user';

type PermValue = string | string[];

interface PermState {
  stop: WatchStopHandle;
  displays: Map<HTMLElement, string>;
  value: PermValue;
}

const states = new WeakMap<Element, PermState>();

export function allows(permissions: readonly string[], value: PermValue): boolean {
  if (permissions.includes('*')) return true;
  const keys = Array.isArray(value) ? value : [value];
  return keys.some((key) => Boolean(key) && permissions.includes(key));
}

/**
 * The elements a binding covers: the element itself, or, on a component that renders several
 * root nodes, every node from the first root up to the end anchor of that group.
 */
function coveredElements(el: Element, vnode: VNode): HTMLElement[] {
  const anchor = vnode.component?.subTree?.anchor as Node | null | undefined;
  if (!anchor || anchor === el) return el instanceof HTMLElement ? [el] : [];
  const nodes: HTMLElement[] = [];
  for (let node: Node | null = el; node && node !== anchor; node = node.nextSibling) {
    if (node instanceof HTMLElement) nodes.push(node);
  }
  return nodes;
}

function apply(state: PermState, elements: HTMLElement[], permissions: readonly string[]): void {
  const show = allows(permissions, state.value);
  for (const node of elements) {
    if (show) {
      if (state.displays.has(node)) {
        node.style.display = state.displays.get(node)!;
        state.displays.delete(node);
      }
    } else if (!state.displays.has(node)) {
      state.displays.set(node, node.style.display);
      node.style.display = 'none';
    }
  }
}

/** `v-perm="'order:refund'"` or `v-perm="['a', 'b']"`: hidden unless one key is held. */
export const perm: Directive<HTMLElement, PermValue> = {
  mounted(el: HTMLElement, binding: DirectiveBinding<PermValue>, vnode: VNode) {
    const userStore = useUserStore();
    const elements = () => coveredElements(el, vnode);
    const state: PermState = { stop: () => undefined, displays: new Map(), value: binding.value };
    states.set(el, state);
    state.stop = watch(
      () => [...userStore.permissions],
      (permissions) => apply(state, elements(), permissions),
      { immediate: true },
    );
  },
  updated(el: HTMLElement, binding: DirectiveBinding<PermValue>, vnode: VNode) {
    const state = states.get(el);
    if (!state) return;
    state.value = binding.value;
    apply(state, coveredElements(el, vnode), useUserStore().permissions);
  },
  unmounted(el: HTMLElement) {
    states.get(el)?.stop();
    states.delete(el);
  },
};
