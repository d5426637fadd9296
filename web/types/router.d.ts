import type { PermissionKey } from '@/api/permissions';
import 'vue-router';

declare module 'vue-router' {
  interface RouteMeta {
    requiresAuth?: boolean;
    hideInMenu?: boolean;
    hideChildrenInMenu?: boolean;
    activeMenu?: string;
    roles?: string[];
    /** A key of the server's permission catalogue. */
    permission?: PermissionKey;
    brandOnly?: boolean;
    order?: number;
    icon?: string;
    title?: string;
    ignoreCache?: boolean;
  }
}

export {};
