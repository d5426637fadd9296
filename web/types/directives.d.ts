import type { Directive } from 'vue';
import type { PermissionKey } from '@/api/permissions';

// Directives installed on the app (`directives/index.ts`), typed for the templates.
declare module 'vue' {
  interface GlobalDirectives {
    /** `v-perm="'product:form'"`: a key of the server's catalogue, or a list of them. */
    vPerm: Directive<HTMLElement, PermissionKey | PermissionKey[]>;
    /** `v-permission="['admin']"`: roles. */
    vPermission: Directive<HTMLElement, string[]>;
  }
}

export {};
