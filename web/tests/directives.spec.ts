import { beforeEach, describe, expect, it } from 'vitest';
import { defineComponent, h, nextTick, type Component } from 'vue';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { mount } from '@vue/test-utils';
import { perm, permFragmentMixin } from '@/directives/perm';
import { permission } from '@/directives/permission';
import { useUserStore } from '@/store/user';

let pinia: Pinia;

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
});

const mountWith = (template: string, components: Record<string, Component> = {}) =>
  mount(defineComponent({ components, template }), {
    global: { plugins: [pinia], directives: { perm, permission }, mixins: [permFragmentMixin] },
    attachTo: document.body,
  });

describe('v-perm', () => {
  it.each([
    { permissions: ['order:refund'], value: "'order:refund'", shown: true },
    { permissions: ['order:list'], value: "'order:refund'", shown: false },
    { permissions: ['*'], value: "'order:refund'", shown: true },
    { permissions: ['b'], value: "['a', 'b']", shown: true },
    { permissions: ['c'], value: "['a', 'b']", shown: false },
    { permissions: [], value: "''", shown: false },
  ])('$permissions with $value shown: $shown', async ({ permissions, value, shown }) => {
    useUserStore().permissions = permissions;
    const wrapper = mountWith(`<button v-perm="${value}">退款</button>`);
    await nextTick();
    expect(wrapper.get('button').element.style.display === 'none').toBe(!shown);
    wrapper.unmount();
  });

  it('follows permission changes and restores the former display value', async () => {
    const user = useUserStore();
    user.permissions = [];
    const wrapper = mountWith(
      `<span style="display: inline-flex" v-perm="'member:phone'">x</span>`,
    );
    const el = wrapper.get('span').element;
    expect(el.style.display).toBe('none');
    user.permissions = ['member:phone'];
    await nextTick();
    expect(el.style.display).toBe('inline-flex');
    user.permissions = [];
    await nextTick();
    expect(el.style.display).toBe('none');
    user.permissions = ['*'];
    await nextTick();
    expect(el.style.display).toBe('inline-flex');
    wrapper.unmount();
  });

  it('stops watching when the element is removed', async () => {
    const user = useUserStore();
    user.permissions = [];
    const wrapper = mountWith(`<span v-perm="'a'">x</span>`);
    const el = wrapper.get('span').element;
    wrapper.unmount();
    user.permissions = ['a'];
    await nextTick();
    expect(el.style.display).toBe('none');
  });

  it('hides every root node of a multi-root component, and only those', async () => {
    const user = useUserStore();
    user.permissions = [];
    const Pair = defineComponent({
      render: () => [h('i', { class: 'first' }, '1'), h('b', { class: 'second' }, '2')],
    });
    const wrapper = mountWith(`<div><Pair v-perm="'a'" /><em class="after">3</em></div>`, { Pair });
    await nextTick();
    const display = (selector: string) =>
      (wrapper.get(selector).element as HTMLElement).style.display;
    expect(display('.first')).toBe('none');
    expect(display('.second')).toBe('none');
    expect(display('.after')).toBe('');
    user.permissions = ['a'];
    await nextTick();
    expect(display('.first')).toBe('');
    expect(display('.second')).toBe('');
    wrapper.unmount();
  });
});

describe('v-permission', () => {
  it.each([
    { role: 'admin', value: "['admin']", present: true },
    { role: 'cashier', value: "['admin']", present: false },
    { role: 'cashier', value: '[]', present: true },
    { role: 'cashier', value: "['admin', 'cashier']", present: true },
  ])('role $role with $value present: $present', ({ role, value, present }) => {
    useUserStore().role = role;
    const wrapper = mountWith(`<div><button v-permission="${value}">x</button></div>`);
    expect(wrapper.find('button').exists()).toBe(present);
    wrapper.unmount();
  });

  it('refuses a value that is not an array', () => {
    expect(() => mountWith(`<div><button v-permission="'admin'">x</button></div>`)).toThrow(
      /^need roles!/,
    );
  });
});
