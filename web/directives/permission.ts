import type { Directive, DirectiveBinding } from 'vue';
import { useUserStore } from '@/store/user';

function checkRoles(el: HTMLElement, binding: DirectiveBinding<string[]>): void {
  const { value } = binding;
  if (!Array.isArray(value)) {
    throw new Error(`need roles! Like v-permission="['admin','user']"`);
  }
  if (value.length === 0) return;
  const { role } = useUserStore();
  if (!value.includes(role ?? '')) el.parentNode?.removeChild(el);
}

/** `v-permission="['admin']"`: the element is removed unless the user's role is listed. */
export const permission: Directive<HTMLElement, string[]> = {
  mounted: checkRoles,
  updated: checkRoles,
};
