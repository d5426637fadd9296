import { defineStore } from 'pinia';
import { Message } from '@arco-design/web-vue';
import '@arco-design/web-vue/es/message/style/css.js';
import { getMenuList, type MenuItem } from '@/api/menu';

export interface AppState {
  theme: 'light' | 'dark';
  colorWeak: boolean;
  navbar: boolean;
  menu: boolean;
  topMenu: boolean;
  hideMenu: boolean;
  menuCollapse: boolean;
  footer: boolean;
  themeColor: string;
  menuWidth: number;
  globalSettings: boolean;
  device: 'desktop' | 'mobile';
  tabBar: boolean;
  menuFromServer: boolean;
  serverMenu: MenuItem[];
}

const defaults = (): AppState => ({
  theme: 'light',
  colorWeak: false,
  navbar: true,
  menu: true,
  topMenu: false,
  hideMenu: false,
  menuCollapse: false,
  footer: false,
  themeColor: '#165DFF',
  menuWidth: 180,
  globalSettings: false,
  device: 'desktop',
  tabBar: false,
  menuFromServer: true,
  serverMenu: [],
});

export const useAppStore = defineStore('app', {
  state: defaults,
  getters: {
    appCurrentSetting(state): AppState {
      return { ...state };
    },
    appDevice(state): AppState['device'] {
      return state.device;
    },
    appAsyncMenus(state): MenuItem[] {
      return state.serverMenu;
    },
  },
  actions: {
    updateSettings(partial: Partial<AppState>) {
      this.$patch((state) => {
        Object.assign(state, partial);
      });
    },
    toggleTheme(dark: boolean) {
      if (dark) {
        this.theme = 'dark';
        document.body.setAttribute('arco-theme', 'dark');
      } else {
        this.theme = 'light';
        document.body.removeAttribute('arco-theme');
      }
    },
    toggleDevice(device: AppState['device']) {
      this.device = device;
    },
    toggleMenu(hide: boolean) {
      this.hideMenu = hide;
    },
    async fetchServerMenuConfig() {
      try {
        this.serverMenu = await getMenuList();
      } catch {
        Message.error({ id: 'menuNotice', content: '登录失败', closable: true });
      }
    },
    clearServerMenu() {
      this.serverMenu = [];
    },
  },
});
