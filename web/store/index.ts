import { createPinia } from 'pinia';

export { useAppStore } from './app';
export { useUserStore } from './user';
export { useTabBarStore } from './tabBar';

export const pinia = createPinia();
