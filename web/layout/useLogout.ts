import { Message } from '@arco-design/web-vue';
import { useRoute, useRouter } from 'vue-router';
import { useUserStore } from '@/store/user';
import { LOGIN_ROUTE_NAME } from '@/router/constants';

/** Sign out from the top bar and come back to the page that was showing after the next login. */
export function useLogout() {
  const router = useRouter();
  const route = useRoute();
  const userStore = useUserStore();
  return async () => {
    const current = route.name ? String(route.name) : undefined;
    const query = { ...route.query, redirect: current };
    await userStore.logout();
    Message.success('登出成功');
    await router.push({ name: LOGIN_ROUTE_NAME, query });
  };
}
