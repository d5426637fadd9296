import { postData, postDone, postList, postPage, postSave } from './client';
import type { Money } from './money';
import type { Flag, PageQuery } from './types';

/** Products and services of the catalogue, their categories and units. */

/** 1 a product (physical goods with stock), 2 a service. */
export type ProductType = 1 | 2;

export const PRODUCT_TYPE_NAMES: Record<ProductType, string> = { 1: '产品', 2: '服务' };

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

/** The filters of a product list as its toolbar holds them. */
export interface ProductListFilters {
  words: string;
  category_id: number;
}

/** The query keys of the filters: the words only when there are some. */
export function productListQuery(
  filters: ProductListFilters,
  type?: ProductType,
): Omit<ProductListQuery, 'page' | 'pageSize'> {
  const query: Omit<ProductListQuery, 'page' | 'pageSize'> = { category_id: filters.category_id };
  if (type) query.type = type;
  const words = filters.words.trim();
  if (words) query.words = words;
  return query;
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
  postPage<Product>('/api/store/product/list', query);

export const getProductDetail = (id: number) =>
  postData<Product | null>('/api/store/product/detail', { id }).then(
    (data) => data ?? ({} as Product),
  );

export const saveProduct = (form: ProductForm) => postSave('/api/store/product/form', form);

export const destroyProduct = (id: number) => postDone('/api/store/product/destroy', { id });

export const getCategoryList = () => postList<Category>('/api/store/product/category/list');

export const saveCategory = (form: CategoryForm) =>
  postSave('/api/store/product/category/form', form);

export const destroyCategory = (id: number) =>
  postDone('/api/store/product/category/destroy', { id });

export const getUnitList = () => postList<Unit>('/api/store/product/unit/list');

export const saveUnit = (form: UnitForm) => postSave('/api/store/product/unit/form', form);

export const destroyUnit = (id: number) => postDone('/api/store/product/unit/destroy', { id });
