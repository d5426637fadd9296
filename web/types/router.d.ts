import 'vue-router';

declare module 'vue-router' {
  interface RouteMeta {
    requiresAuth?: boolean;
    hideInMenu?: boolean;
    hideChildrenInMenu?: boolean;
    activeMenu?: string;
    roles?: string[];
    permission?: string;
    brandOnly?: boolean;
    order?: number;
    icon?: string;
    title?: string;
    ignoreCache?: boolean;
  }
}

export {};
