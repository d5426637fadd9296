import { post } from './client';
import type { Flag, PageQuery, Paged } from './types';

/** Products and services of the catalogue, their categories and units. */

/** 1 a product (physical goods with stock), 2 a service. */
export type ProductType = 1 | 2;

export const PRODUCT_TYPE_NAMES: Record<ProductType, string> = { 1: '产品', 2: '服务' };

/** Money in yuan, as the back end sends it: a JSON number or a numeric string. */
export type Money = number | string;

export interface Category {
  id: number;
  name: string;
  sort?: number;
}

export interface Unit {
  id: number;
  name: string;
}

export interface Product {
  id: number;
  type: ProductType;
  name: string;
  bar_code?: string;
  category_id?: number | null;
  category?: { id?: number; name: string } | null;
  subtitle?: string;
  images?: string[];
  unit?: string;
  price?: Money;
  member_price?: Money;
  cost_price?: Money;
  original_price?: Money;
  remark?: string;
  content?: string;
  stock?: number;
  stock_warn?: number;
  online?: Flag;
  integral_switch?: Flag;
  integral?: number;
  sales_count?: number;
  cover?: string;
  description?: string;
}

/** `category_id`: 0 every category, -1 the uncategorised items. */
export const ALL_CATEGORIES = 0;
export const UNCATEGORISED = -1;

export interface ProductListQuery extends PageQuery {
  type?: ProductType;
  words?: string;
  category_id?: number;
  integral_switch?: 1;
}

export interface ProductPage extends Paged<Product> {
  page?: number;
}

/** The keys the product form owns; empty ones are left out of the request. */
export interface ProductForm {
  id?: number;
  type?: ProductType;
  name?: string;
  bar_code?: string;
  category_id?: number;
  subtitle?: string;
  images?: string[];
  unit?: string;
  price?: Money;
  member_price?: Money;
  cost_price?: Money;
  original_price?: Money;
  remark?: string;
  content?: string;
  stock?: number;
  online?: 0 | 1;
  integral_switch?: 0 | 1;
  integral?: number;
}

export interface CategoryForm {
  id?: number;
  name: string;
  sort?: number;
}

export interface UnitForm {
  id?: number;
  name: string;
}

export const getProductList = (query: ProductListQuery) =>
  post<ProductPage>('/api/store/product/list', query);

export const getProductDetail = (id: number) => post<Product>('/api/store/product/detail', { id });

export const saveProduct = (form: ProductForm) => post<unknown>('/api/store/product/form', form);

export const destroyProduct = (id: number) => post<unknown>('/api/store/product/destroy', { id });

export const getCategoryList = () => post<Category[]>('/api/store/product/category/list');

export const saveCategory = (form: CategoryForm) =>
  post<unknown>('/api/store/product/category/form', form);

export const destroyCategory = (id: number) =>
  post<unknown>('/api/store/product/category/destroy', { id });

export const getUnitList = () => post<Unit[]>('/api/store/product/unit/list');

export const saveUnit = (form: UnitForm) => post<unknown>('/api/store/product/unit/form', form);

export const destroyUnit = (id: number) => post<unknown>('/api/store/product/unit/destroy', { id });
