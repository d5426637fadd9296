/** Route names the guards and screens refer to. */
export const LOGIN_ROUTE_NAME = 'login';
export const DEFAULT_ROUTE_NAME = 'Dashboard';
export const NOT_FOUND_ROUTE_NAME = 'notFound';
export const REDIRECT_ROUTE_NAME = 'Redirect';
export const DASHBOARD_MENU_NAME = '首页';

export const NOT_FOUND = { name: NOT_FOUND_ROUTE_NAME };

/** Reachable without appearing in the server menu. */
export const WHITE_LIST = [
  { name: NOT_FOUND_ROUTE_NAME, children: [] },
  { name: LOGIN_ROUTE_NAME, children: [] },
  { name: 'MyPerformance', children: [] },
  { name: 'Notification', children: [] },
  // Reload-in-place hands straight on to the real target, which passes the guards itself.
  { name: REDIRECT_ROUTE_NAME, children: [] },
];
