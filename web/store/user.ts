import { defineStore } from 'pinia';
import * as auth from '@/api/auth';
import type { LoginForm, StoreRef, UserRecord } from '@/api/auth';
import { clearToken, setToken } from '@/api/token';
import { removeRouteListener } from '@/router/routeListener';
import { useAppStore } from './app';

export interface UserState extends Omit<UserRecord, 'store'> {
  permissions: string[];
  store: Partial<StoreRef>;
}

const defaults = (): UserState => ({
  id: undefined,
  name: undefined,
  avatar: undefined,
  job: undefined,
  mobile: undefined,
  created_at: undefined,
  mobile_verified_at: undefined,
  is_admin: undefined,
  is_brand_admin: undefined,
  role: undefined,
  permissions: [],
  store: {},
});

export const useUserStore = defineStore('user', {
  state: defaults,
  getters: {
    userInfo(state): UserState {
      return { ...state };
    },
    storeInfo(state): Partial<StoreRef> {
      return state.store;
    },
  },
  actions: {
    setInfo(partial: Partial<UserState>) {
      this.$patch((state) => {
        Object.assign(state, partial);
      });
    },
    resetInfo() {
      this.$reset();
    },
    async info() {
      this.setInfo(await auth.getUserInfo());
      try {
        this.permissions = await auth.getPermissionKeys();
      } catch {
        this.permissions = [];
      }
    },
    async login(form: LoginForm) {
      try {
        setToken(await auth.login(form));
      } catch (err) {
        clearToken();
        throw err;
      }
    },
    logoutCallBack() {
      const appStore = useAppStore();
      this.resetInfo();
      clearToken();
      removeRouteListener();
      appStore.clearServerMenu();
    },
    async logout() {
      try {
        await auth.logout();
      } catch {
        // Signed out locally whatever the server says.
      } finally {
        this.logoutCallBack();
      }
    },
  },
});
