import {
  Fragment,
  watch,
  type ComponentInternalInstance,
  type ComponentOptions,
  type Directive,
  type DirectiveBinding,
  type WatchStopHandle,
} from 'vue';
import type { PermissionKey } from '@/api/permissions';
import { useUserStore } from '@/store/user';

type PermValue = PermissionKey | PermissionKey[];

interface PermState {
  stop: WatchStopHandle;
  displays: Map<HTMLElement, string>;
  value: PermValue;
  elements: () => HTMLElement[];
}

/** Bindings by owner: the element itself, or the component whose roots form a fragment. */
const states = new WeakMap<object, PermState>();

export function allows(permissions: readonly string[], value: PermValue): boolean {
  if (permissions.includes('*')) return true;
  const keys: readonly string[] = Array.isArray(value) ? value : [value];
  return keys.some((key) => Boolean(key) && permissions.includes(key));
}

function apply(state: PermState, permissions: readonly string[]): void {
  const show = allows(permissions, state.value);
  for (const node of state.elements()) {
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

function track(owner: object, value: PermValue, elements: () => HTMLElement[]): void {
  const userStore = useUserStore();
  const state: PermState = { stop: () => undefined, displays: new Map(), value, elements };
  states.set(owner, state);
  state.stop = watch(
    () => [...userStore.permissions],
    (permissions) => apply(state, permissions),
    { immediate: true },
  );
}

function retarget(owner: object, value: PermValue): void {
  const state = states.get(owner);
  if (!state) return;
  state.value = value;
  apply(state, useUserStore().permissions);
}

function untrack(owner: object): void {
  states.get(owner)?.stop();
  states.delete(owner);
}

/** `v-perm="'order:refund'"` or `v-perm="['a', 'b']"`: hidden unless one key is held. */
export const perm: Directive<HTMLElement, PermValue> = {
  mounted(el: HTMLElement, binding: DirectiveBinding<PermValue>) {
    track(el, binding.value, () => [el]);
  },
  updated(el: HTMLElement, binding: DirectiveBinding<PermValue>) {
    retarget(el, binding.value);
  },
  unmounted(el: HTMLElement) {
    untrack(el);
  },
};

/** The root nodes of a fragment: from its first node up to its end anchor. */
function fragmentElements(instance: ComponentInternalInstance): HTMLElement[] {
  const { el, anchor } = instance.subTree;
  const nodes: HTMLElement[] = [];
  for (let node = el as Node | null; node && node !== anchor; node = node.nextSibling) {
    if (node instanceof HTMLElement) nodes.push(node);
  }
  return nodes;
}

function fragmentBinding(instance: ComponentInternalInstance): PermValue | undefined {
  if (instance.subTree?.type !== Fragment) return undefined;
  return instance.vnode.dirs?.find((binding) => binding.dir === perm)?.value as PermValue;
}

/**
 * Vue runs element directives only on element roots. For a component that renders several
 * root nodes this mixin plays the directive's part over the whole group of roots.
 */
export const permFragmentMixin: ComponentOptions = {
  mounted() {
    const instance = this.$ as ComponentInternalInstance;
    const value = fragmentBinding(instance);
    if (value !== undefined) track(instance, value, () => fragmentElements(instance));
  },
  updated() {
    const instance = this.$ as ComponentInternalInstance;
    const value = fragmentBinding(instance);
    if (value !== undefined) retarget(instance, value);
  },
  unmounted() {
    untrack(this.$ as ComponentInternalInstance);
  },
};
